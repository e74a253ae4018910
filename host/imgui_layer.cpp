// imgui_layer.cpp: the ImGui context, its frames and the software renderer under them.
#include "host/imgui_layer.h"

#include <backends/imgui_impl_sdl.h>
#include <backends/imgui_impl_sdlrenderer.h>
#include <imgui.h>
#include <imgui_internal.h>  // ClosePopupsExceptModals

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "host/x11.h"
#include "view/font.h"

namespace {

constexpr float MENU_FONT_PIXELS = 15.0f;
constexpr float MONO_FONT_PIXELS = 13.0f;
ImFont* mono_font;
constexpr size_t PATH_BYTES = 4096;

// Dear ImGui keeps one current context; the window has one layer, whose context it is.
ImGuiContext* context_of_window = nullptr;

// A hash of everything a frame draws: its vertices, indices, clip rectangles and textures.
uint64_t signature_of(const ImDrawData& data) {
  uint64_t h = 1469598103934665603ull;  // FNV-1a
  auto add = [&](const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  };
  for (int n = 0; n < data.CmdListsCount; ++n) {
    const ImDrawList* l = data.CmdLists[n];
    add(l->VtxBuffer.Data, static_cast<size_t>(l->VtxBuffer.Size) * sizeof(ImDrawVert));
    add(l->IdxBuffer.Data, static_cast<size_t>(l->IdxBuffer.Size) * sizeof(ImDrawIdx));
    for (const ImDrawCmd& c : l->CmdBuffer) {
      add(&c.ClipRect, sizeof c.ClipRect);
      const ImTextureID t = c.GetTexID();
      add(&t, sizeof t);
      add(&c.ElemCount, sizeof c.ElemCount);
      add(&c.IdxOffset, sizeof c.IdxOffset);
      add(&c.VtxOffset, sizeof c.VtxOffset);
    }
  }
  return h == 0 ? 1 : h;  // 0 is "nothing drawn yet"
}

constexpr float BASE_DPI = 96;
constexpr float MAX_SCALE = 4;

// A scale factor as a desktop gives it: a positive number; nothing for another word.
float scale_from(const char* text) {
  if (!text || !*text) return 0;
  char* end = nullptr;
  const float v = std::strtof(text, &end);
  return end && *end == '\0' && v > 0 ? v : 0;
}

// How large the layer is drawn for the display: GDK_SCALE or QT_SCALE_FACTOR where the user set
// one, else the desktop's text resolution (Xft.dpi), else the display's own DPI (SDL's, or the X
// screen's), against 96 dpi.
// Taken in quarters from 1 to 4, so that a display a little over 96 dpi keeps the usual size.
float scale_of_display(SDL_Window* window) {
  float scale = scale_from(std::getenv("GDK_SCALE"));
  if (scale == 0) scale = scale_from(std::getenv("QT_SCALE_FACTOR"));
  if (scale == 0) scale = x11_xft_dpi(window) / BASE_DPI;
  if (scale <= 0) {
    float dpi = 0;
    const int display = std::max(0, SDL_GetWindowDisplayIndex(window));
    if (SDL_GetDisplayDPI(display, &dpi, nullptr, nullptr) == 0) scale = dpi / BASE_DPI;
  }
  if (scale <= 0) scale = x11_screen_dpi(window) / BASE_DPI;  // where SDL knows none (Xvfb)
  return std::clamp(std::round(scale * 4) / 4, 1.0f, MAX_SCALE);
}

}  // namespace

struct ImguiLayer::Dialog {
  std::string text;                  // the question, or the title of a typed path
  std::vector<std::string> answers;  // the buttons of a question
  std::function<void(int)> answered;
  // A typed path: what is in the field, and what was wrong with the last one given.
  bool path = false;
  char typed[PATH_BYTES] = {};
  std::string problem;
  std::function<std::string(const std::string&)> check;
  std::function<void(std::vector<std::string>)> given;
  bool opened = false;
  bool refocus = false;  // the field takes the keyboard again in the next frame
  int serial = 0;
};

std::unique_ptr<ImguiLayer> ImguiLayer::open(SDL_Window* window, std::string* why) {
  if (context_of_window) {
    *why = "a second window";
    return nullptr;
  }
  IMGUI_CHECKVERSION();
  std::unique_ptr<ImguiLayer> layer(new ImguiLayer);
  layer->window_ = window;
  context_of_window = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // no imgui.ini in the user's directory
  io.LogFilename = nullptr;
  ImGui::StyleColorsDark();
  ImGuiStyle& style = ImGui::GetStyle();
  style.DisplaySafeAreaPadding = {0, 0};
  style.WindowRounding = 4;
  style.PopupRounding = 3;
  style.FrameRounding = 3;
  layer->style_at_96_dpi_ = std::make_unique<ImGuiStyle>(style);
  layer->display_scale_ = scale_of_display(window);
  layer->set_ui_size(100);
  if (!ImGui_ImplSDL2_InitForSDLRenderer(window)) {
    *why = "ImGui cannot use the SDL window";
    return nullptr;
  }
  return layer;
}

// On a dense display, or at a larger UI size, everything is drawn larger: the padding and
// rounding scaled, the fonts rasterised again at their larger size (no bitmap blown up).
void ImguiLayer::set_ui_size(int percent) {
  ui_percent_ = std::clamp(percent, MIN_UI_PERCENT, MAX_UI_PERCENT);
  scale_ = display_scale_ * static_cast<float>(ui_percent_) / 100;
  ImGuiStyle& style = ImGui::GetStyle();
  style = *style_at_96_dpi_;
  style.ScaleAllSizes(scale_);

  ImGuiIO& io = ImGui::GetIO();
  io.Fonts->Clear();
  const std::string font = font_file(FACE_MENU);
  ImFontConfig config;
  config.OversampleH = 1;  // sharp enough for a software renderer, and a smaller atlas
  if (font.empty() ||
      !io.Fonts->AddFontFromFileTTF(font.c_str(), MENU_FONT_PIXELS * scale_, &config)) {
    ImFontConfig fallback;
    fallback.SizePixels = 13 * scale_;  // the built-in font's own size, scaled
    io.Fonts->AddFontDefault(&fallback);
  }
  // Panes that show columns (the debugger's code and bytes) take a monospaced font.
  const std::string mono = font_file(FACE_MONO);
  mono_font = mono.empty()
                  ? nullptr
                  : io.Fonts->AddFontFromFileTTF(mono.c_str(), MONO_FONT_PIXELS * scale_, &config);
  // The atlas is built again, and its texture made, with the next frame.
  if (renderer_backend_) ImGui_ImplSDLRenderer_DestroyFontsTexture();
  drawn_signature_ = 0;
  // The bar is as high as the font and its padding.
  bar_height_ = static_cast<int>(io.Fonts->ConfigData[0].SizePixels + 2 * style.FramePadding.y);
}

ImguiLayer::~ImguiLayer() {
  if (!context_of_window) return;
  if (renderer_backend_) ImGui_ImplSDLRenderer_Shutdown();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (layer_) SDL_FreeSurface(layer_);
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext(context_of_window);
  context_of_window = nullptr;
  mono_font = nullptr;
}

// ImGui draws into a layer of its own, as large as the window, transparent where it draws
// nothing; the window's surface gets it over the calculator's picture (composite).
void ImguiLayer::set_target(Size window) {
  if (layer_ && layer_->w == window.w && layer_->h == window.h) return;
  if (renderer_backend_) ImGui_ImplSDLRenderer_Shutdown();
  renderer_backend_ = false;
  if (renderer_) SDL_DestroyRenderer(renderer_);
  renderer_ = nullptr;
  if (layer_) SDL_FreeSurface(layer_);
  layer_ = SDL_CreateRGBSurfaceWithFormat(0, window.w, window.h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!layer_) return;
  SDL_SetSurfaceBlendMode(layer_, SDL_BLENDMODE_NONE);
  renderer_ = SDL_CreateSoftwareRenderer(layer_);
  if (renderer_) renderer_backend_ = ImGui_ImplSDLRenderer_Init(renderer_);
  drawn_signature_ = 0;
}

// ImGui sees a key as the frame finds it: a key that went down and up again between two
// frames (a quick tap, a synthetic key) is let go only after the next frame has seen it down.
void ImguiLayer::feed(const SDL_Event& e) {
  if (e.type != SDL_KEYDOWN && e.type != SDL_KEYUP) {
    ImGui_ImplSDL2_ProcessEvent(&e);
    return;
  }
  const SDL_Scancode key = e.key.keysym.scancode;
  if (key < 0 || key >= SDL_NUM_SCANCODES) return;
  if (e.type == SDL_KEYDOWN) {
    down_since_frame_[key] = true;
  } else if (down_since_frame_[key]) {
    late_ups_.push_back(e);
    return;
  }
  feed_key(e);
}

// The back end takes Ctrl, Shift and Alt from SDL's state now, which a quick chord (Ctrl+A
// down and up before the events are read) has already left; the event's own state counts.
void ImguiLayer::feed_key(const SDL_Event& e) {
  ImGui_ImplSDL2_ProcessEvent(&e);
  ImGuiIO& io = ImGui::GetIO();
  const Uint16 mod = e.key.keysym.mod;
  io.KeyCtrl = (mod & KMOD_CTRL) != 0;
  io.KeyShift = (mod & KMOD_SHIFT) != 0;
  io.KeyAlt = (mod & KMOD_ALT) != 0;
  io.KeySuper = (mod & KMOD_GUI) != 0;
}

bool ImguiLayer::wants_keyboard() const { return dialog_open() || ImGui::GetIO().WantTextInput; }

// How an item's shortcut is shown: whole ("Alt+P  Print Screen"), its first key ("Alt+P") in a
// menu that would be wider than the window otherwise, or not at all where even that is too wide,
// so that no item is cut at the window's edge.
namespace {
enum class Shortcuts { Whole, First, None };

std::string first_key(const std::string& shortcut) {
  return shortcut.substr(0, shortcut.find("  "));
}

// As ImGui lays a menu out: the labels in one column, the shortcuts in the next.
float menu_width(const std::vector<MenuItem>& items, Shortcuts form) {
  const ImGuiStyle& style = ImGui::GetStyle();
  float labels = 0, keys = 0;
  for (const MenuItem& item : items) {
    if (item.shown && !item.shown()) continue;
    labels = std::max(labels, ImGui::CalcTextSize(item.label.c_str()).x);
    if (form == Shortcuts::None || item.shortcut.empty()) continue;
    const std::string k = form == Shortcuts::Whole ? item.shortcut : first_key(item.shortcut);
    keys = std::max(keys, 2 * style.ItemSpacing.x + ImGui::CalcTextSize(k.c_str()).x);
  }
  // The tick or the submenu's arrow, the spacing around it and the popup's padding.
  return labels + keys + ImGui::GetFontSize() + 2 * style.ItemSpacing.x + 2 * style.WindowPadding.x;
}

Shortcuts shortcuts_that_fit(const std::vector<MenuItem>& items) {
  const float room = ImGui::GetMainViewport()->Size.x;
  if (menu_width(items, Shortcuts::Whole) <= room) return Shortcuts::Whole;
  return menu_width(items, Shortcuts::First) <= room ? Shortcuts::First : Shortcuts::None;
}
}  // namespace

void ImguiLayer::draw_items(const std::vector<MenuItem>& items) {
  const Shortcuts form = shortcuts_that_fit(items);
  for (const MenuItem& item : items) {
    if (item.shown && !item.shown()) continue;
    const bool enabled = !item.enabled || item.enabled();
    if (!item.submenu.empty()) {
      if (ImGui::BeginMenu(item.label.c_str(), enabled)) {
        draw_items(item.submenu);
        ImGui::EndMenu();
      }
    } else if (item.label.empty()) {
      ImGui::Separator();
    } else {
      const std::string keys = form == Shortcuts::Whole   ? item.shortcut
                               : form == Shortcuts::First ? first_key(item.shortcut)
                                                          : "";
      if (!ImGui::MenuItem(item.label.c_str(), keys.empty() ? nullptr : keys.c_str(),
                           item.checked && item.checked(), enabled))
        continue;
      if (item.act) chosen_.push_back(item.act);
    }
  }
}

void ImguiLayer::draw_dialog() {
  if (dialogs_.empty()) return;
  Dialog& d = *dialogs_.front();
  // Each dialog has an id of its own, so that no field keeps the state of the one before.
  const std::string name = "Zelkora##" + std::to_string(d.serial);
  const char* id = name.c_str();
  if (!d.opened) {
    ImGui::OpenPopup(id);
    d.opened = true;
  }
  const ImGuiViewport* view = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos({view->Pos.x + view->Size.x / 2, view->Pos.y + view->Size.y / 2},
                          ImGuiCond_Appearing, {0.5f, 0.5f});
  ImGui::SetNextWindowSizeConstraints({0, 0}, {view->Size.x - 8, view->Size.y - 8});
  if (!ImGui::BeginPopupModal(
          id, nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings)) {
    return;
  }
  const bool enter = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
                     ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false);
  const bool escape = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false);
  ImGui::PushTextWrapPos(std::min(view->Size.x - 24, 40 * ImGui::GetFontSize()));
  ImGui::TextUnformatted(d.text.c_str());
  ImGui::PopTextWrapPos();
  bool done = false;
  if (d.path) {
    // The field takes the width the dialog has; Enter in it gives the path.
    ImGui::SetNextItemWidth(std::min(view->Size.x - 24, 30 * ImGui::GetFontSize()));
    if (ImGui::IsWindowAppearing() || std::exchange(d.refocus, false))
      ImGui::SetKeyboardFocusHere();
    // After a refusal the path given is selected whole, so that the next one typed replaces it.
    const ImGuiInputTextFlags flags = ImGuiInputTextFlags_EnterReturnsTrue |
                                      (d.problem.empty() ? 0 : ImGuiInputTextFlags_AutoSelectAll);
    const bool entered = ImGui::InputText("##path", d.typed, sizeof d.typed, flags);
    // The path given: taken, or said what is wrong with it.
    const auto give = [&] {
      const std::string path = d.typed;
      d.problem = d.check ? d.check(path) : "";
      if (!d.problem.empty()) return false;
      auto given = std::move(d.given);
      chosen_.push_back([given, path] { given({path}); });
      return true;
    };
    // Enter lets go of the field. A path refused takes it back at once, before anything else
    // of the frame can take the focus: a focus asked for before the field in the next frame
    // would come a frame later, and what the user typed meanwhile would reach no field.
    done = entered && give();
    if (entered && !done) ImGui::SetKeyboardFocusHere(-1);
    if (!d.problem.empty()) ImGui::TextColored({1.0f, 0.55f, 0.45f, 1.0f}, "%s", d.problem.c_str());
    const bool ok = ImGui::Button("OK");
    ImGui::SameLine();
    const bool cancel = ImGui::Button("Cancel") || escape;
    if (!done && ok) {
      done = give();
      d.refocus = !done;  // the click took the focus: the field has it again in the next frame
    } else if (!done && cancel) {
      auto given = std::move(d.given);
      chosen_.push_back([given] { given({}); });
      done = true;
    }
  } else {
    int answer = escape ? -1 : enter ? 0 : -2;
    for (size_t i = 0; i < d.answers.size(); ++i) {
      if (i > 0) ImGui::SameLine();
      if (ImGui::Button(d.answers[i].c_str())) answer = static_cast<int>(i);
    }
    if (answer != -2) {
      auto answered = std::move(d.answered);
      chosen_.push_back([answered, answer] { answered(answer); });
      done = true;
    }
  }
  if (done) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
  if (done) dialogs_.erase(dialogs_.begin());
}

void ImguiLayer::frame(Size window, const Scene& scene) {
  set_target(window);
  if (!renderer_backend_) return;
  ImGui_ImplSDLRenderer_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  // The pointer as the window's own events left it: on X11 the back end asks for the desktop's
  // pointer, which SDL updates only from raw input events that not every X server sends.
  int x = 0, y = 0;
  SDL_GetMouseState(&x, &y);
  if (SDL_GetMouseFocus() == window_)
    ImGui::GetIO().MousePos = {static_cast<float>(x), static_cast<float>(y)};
  ImGui::NewFrame();
  if (std::exchange(close_pending_, false)) ImGui::ClosePopupsExceptModals();
  // In a window narrower than the bar's titles at their usual spacing (the TI-83 at its least
  // scale, 300 pixels wide) the titles close up, each by the same, so that none is cut.
  const ImVec2 usual = ImGui::GetStyle().ItemSpacing;  // the push below changes the style
  float titles = 2 * ImGui::GetStyle().WindowPadding.x;
  for (const Menu& m : *scene.menus) titles += ImGui::CalcTextSize(m.title.c_str()).x;
  const float gaps = 2.0f * static_cast<float>(scene.menus->size());
  const float spacing =
      std::clamp((ImGui::GetMainViewport()->Size.x - titles) / std::max(gaps, 1.0f), 2.0f, usual.x);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {std::floor(spacing), usual.y});
  // The least width that shows every title, closed up as far as they go: the window widens to
  // it where it is narrower. It depends on the fonts' size only, not on the window's width, so
  // a window the user widened is not sized again when the titles spread out in it.
  bar_needs_ = static_cast<int>(std::ceil(titles + 2.0f * gaps));
  if (scene.bar && ImGui::BeginMainMenuBar()) {
    for (const Menu& m : *scene.menus) {
      if (ImGui::BeginMenu(m.title.c_str())) {
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, usual);
        draw_items(m.items);
        ImGui::PopStyleVar();
        ImGui::EndMenu();
      }
    }
    ImGui::EndMainMenuBar();
  }
  ImGui::PopStyleVar();
  if (context_pending_) {
    ImGui::OpenPopup("##context");
    context_pending_ = false;
  }
  if (ImGui::BeginPopup("##context")) {
    for (const Menu& m : *scene.menus) {
      if (ImGui::BeginMenu(m.title.c_str())) {
        draw_items(m.items);
        ImGui::EndMenu();
      }
    }
    ImGui::EndPopup();
  }
  if (!scene.side.empty() && scene.side_draw && *scene.side_draw) (*scene.side_draw)(scene.side);
  draw_dialog();
  popups_open_ = ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopup);
  ImGui::Render();
  drawn_.clear();
  const ImDrawData* data = ImGui::GetDrawData();
  for (int n = 0; data && n < data->CmdListsCount; ++n) {
    const ImDrawList* list = data->CmdLists[n];
    if (list->VtxBuffer.empty()) continue;
    ImVec2 lo = list->VtxBuffer[0].pos, hi = lo;
    for (const ImDrawVert& v : list->VtxBuffer) {
      lo = {std::min(lo.x, v.pos.x), std::min(lo.y, v.pos.y)};
      hi = {std::max(hi.x, v.pos.x), std::max(hi.y, v.pos.y)};
    }
    const int x0 = static_cast<int>(std::floor(lo.x)) - 1,
              y0 = static_cast<int>(std::floor(lo.y)) - 1;
    drawn_.push_back({x0, y0, static_cast<int>(std::ceil(hi.x)) + 1 - x0,
                      static_cast<int>(std::ceil(hi.y)) + 1 - y0});
  }
  for (bool& d : down_since_frame_) d = false;
  for (const SDL_Event& up : std::exchange(late_ups_, {})) feed_key(up);
}

// The frame's triangles are drawn into the layer only when they differ from the last ones
// drawn: a menu that stays open costs its composite, not its drawing.
void ImguiLayer::render() {
  const ImDrawData* data = ImGui::GetDrawData();
  if (!renderer_backend_ || !data) return;
  const uint64_t signature = signature_of(*data);
  if (signature == drawn_signature_) return;
  drawn_signature_ = signature;
  SDL_SetClipRect(layer_, nullptr);  // the software renderer leaves its last clip on it
  SDL_FillRect(layer_, nullptr, 0);
  ImGui_ImplSDLRenderer_RenderDrawData(const_cast<ImDrawData*>(data));
  SDL_RenderFlush(renderer_);
}

// The layer's pixels over the surface's in a rectangle. Blended over a transparent layer, each
// pixel holds its colour already weighed by its coverage, and the coverage in alpha: what
// shows through is the surface's colour times what the layer leaves uncovered.
void ImguiLayer::composite(SDL_Surface* dst, const Rect& area) const {
  if (!layer_ || dst->format->BytesPerPixel != 4 || !(dst->w == layer_->w && dst->h == layer_->h))
    return;
  const int x0 = std::max(area.x, 0), y0 = std::max(area.y, 0);
  const int x1 = std::min(area.right(), dst->w), y1 = std::min(area.bottom(), dst->h);
  const SDL_PixelFormat& f = *dst->format;
  for (int y = y0; y < y1; ++y) {
    const uint32_t* src = reinterpret_cast<const uint32_t*>(
        static_cast<const uint8_t*>(layer_->pixels) + y * layer_->pitch);
    uint32_t* out =
        reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(dst->pixels) + y * dst->pitch);
    for (int x = x0; x < x1; ++x) {
      const uint32_t s = src[x];
      const uint32_t a = s >> 24;
      if (a == 0) continue;
      const uint32_t r = (s >> 16) & 0xFF, g = (s >> 8) & 0xFF, b = s & 0xFF;
      if (a == 255) {
        out[x] = (r << f.Rshift) | (g << f.Gshift) | (b << f.Bshift) | (out[x] & f.Amask);
        continue;
      }
      const uint32_t d = out[x], keep = 255 - a;
      auto mix = [&](uint32_t c, uint32_t mask, uint8_t shift) {
        const uint32_t under = (d & mask) >> shift;
        return std::min<uint32_t>(255, c + (under * keep + 127) / 255) << shift;
      };
      out[x] = mix(r, f.Rmask, f.Rshift) | mix(g, f.Gmask, f.Gshift) | mix(b, f.Bmask, f.Bshift) |
               (d & f.Amask);
    }
  }
}
ImFont* ImguiMonoFont() { return mono_font; }

std::vector<std::function<void()>> ImguiLayer::take_chosen() { return std::exchange(chosen_, {}); }

void ImguiLayer::ask(const std::string& question, std::vector<std::string> answers,
                     std::function<void(int)> then) {
  auto d = std::make_unique<Dialog>();
  d->serial = ++dialogs_made_;
  d->text = question;
  d->answers = std::move(answers);
  d->answered = std::move(then);
  dialogs_.push_back(std::move(d));
}

void ImguiLayer::ask_path(const std::string& title, const std::string& start,
                          std::function<std::string(const std::string&)> check,
                          std::function<void(std::vector<std::string>)> then) {
  auto d = std::make_unique<Dialog>();
  d->serial = ++dialogs_made_;
  d->text = title;
  d->path = true;
  std::snprintf(d->typed, sizeof d->typed, "%s", start.c_str());
  d->check = std::move(check);
  d->given = std::move(then);
  dialogs_.push_back(std::move(d));
}
