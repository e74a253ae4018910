// imgui_layer.h: Dear ImGui in the window, drawn by SDL's software renderer into the window's
// own surface over the calculator's picture.
//
// Owns the ImGui context, a layer as large as the window into which the software renderer
// draws ImGui (made again when the window's size changes), the menu font (DejaVu Sans, ImGui's own
// font without it), the open dialogs and the items chosen in the last frame. Offers feed (an SDL
// event for ImGui), frame (one ImGui frame: the menu bar, the right-click menu, the dialogs, the
// side area's panes), render (the frame's triangles into the layer, when they changed), composite
// (the layer over the window's surface) and what the frame left open. Calls Dear ImGui with its
// SDL2 platform back end (libimgui) and its SDL_Renderer back end (built from the source Debian
// ships with libimgui-dev).
//
// Why the software renderer: the calculator's picture is drawn in software and only its
// changed rectangles go to the window, which keeps an idle calculator at a few per cent of a
// core. ImGui's OpenGL back end would draw the whole window every frame, and on a machine
// without a GPU (a virtual X server, a VM, a remote display) OpenGL is itself a software
// rasterizer working through the whole window. Drawn into the same surface, ImGui costs
// only while it has something to show.
#pragma once

#include <SDL.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/window.h"
#include "view/screen.h"

struct ImFont;
struct ImGuiStyle;

// DejaVu Sans Mono, which the layer loads beside the menu font for panes that show columns
// (the debugger's code and memory); nullptr without it (ImGui's own font is monospaced).
ImFont* ImguiMonoFont();

class ImguiLayer {
 public:
  // The layer for a window; nullptr with the reason when ImGui cannot draw into it.
  static std::unique_ptr<ImguiLayer> open(SDL_Window* window, std::string* why);
  ~ImguiLayer();
  ImguiLayer(const ImguiLayer&) = delete;
  ImguiLayer& operator=(const ImguiLayer&) = delete;

  // The menu bar's height in window pixels, and the width its titles took in the last frame
  // (0 before the first).
  int bar_height() const { return bar_height_; }
  int bar_needs() const { return bar_needs_; }
  // How much larger than at 96 dpi the layer draws: its fonts, padding and panes. That is the
  // display's scale (its DPI, or the desktop's setting) times the UI size the user chose.
  float scale() const { return scale_; }
  // The UI size in percent of the display's scale (MIN_UI_PERCENT to MAX_UI_PERCENT); setting
  // it lays the fonts out again, between two frames.
  int ui_size() const { return ui_percent_; }
  float display_scale() const { return display_scale_; }
  void set_ui_size(int percent);

  // An event for ImGui: mouse buttons and wheel, keys and text while it takes them.
  void feed(const SDL_Event& e);

  // What a frame shows.
  struct Scene {
    const std::vector<Menu>* menus;
    bool bar;   // the menu bar across the top
    Rect side;  // empty: no side area
    const Window::SideDraw* side_draw;
  };
  // Builds one frame for a window of that size; the items chosen in it are kept for
  // take_chosen.
  void frame(Size window, const Scene& scene);
  // Draws the last frame into the layer, unless it draws what the layer holds already.
  void render();
  // The layer over a rectangle of the window's surface.
  void composite(SDL_Surface* dst, const Rect& area) const;
  // Where the last frame draws, in window pixels: a rectangle for each ImGui window.
  const std::vector<Rect>& drawn() const { return drawn_; }
  // The acts of the items chosen and the answers given in the last frames, to run outside
  // ImGui.
  std::vector<std::function<void()>> take_chosen();

  // The right-click menu opens at the pointer in the next frame.
  void open_context_menu() { context_pending_ = true; }
  // A menu of the bar or the right-click menu is open, no dialog: Escape or a right click
  // closes it (close_menus, in the next frame) and reaches nothing else.
  bool menu_open() const { return (popups_open_ || context_pending_) && dialogs_.empty(); }
  void close_menus() {
    context_pending_ = false;
    close_pending_ = true;
  }
  // A menu, the right-click menu or a dialog is open (as the last frame left it, or about to).
  bool popup_open() const { return popups_open_ || context_pending_ || !dialogs_.empty(); }
  // A dialog is open: the keyboard and the mouse are the layer's.
  bool dialog_open() const { return !dialogs_.empty(); }
  bool wants_keyboard() const;

  // A question with buttons; `then` gets the answer's index, -1 for Escape.
  void ask(const std::string& question, std::vector<std::string> answers,
           std::function<void(int)> then);
  // A path typed by the user: `check` says what is wrong with one ("" when it will do); `then`
  // gets the path, or nothing when cancelled.
  void ask_path(const std::string& title, const std::string& start,
                std::function<std::string(const std::string&)> check,
                std::function<void(std::vector<std::string>)> then);

 private:
  ImguiLayer() = default;
  void feed_key(const SDL_Event& e);
  void draw_items(const std::vector<MenuItem>& items);
  void draw_dialog();
  void set_target(Size window);

  struct Dialog;
  SDL_Window* window_ = nullptr;
  SDL_Surface* layer_ = nullptr;  // what ImGui draws, over transparency
  uint64_t drawn_signature_ = 0;
  SDL_Renderer* renderer_ = nullptr;
  bool renderer_backend_ = false;
  int bar_height_ = 0, bar_needs_ = 0;
  float scale_ = 1, display_scale_ = 1;
  int ui_percent_ = 100;
  std::unique_ptr<ImGuiStyle> style_at_96_dpi_;  // the style before it is scaled
  bool context_pending_ = false;
  bool close_pending_ = false;
  bool popups_open_ = false;
  std::vector<std::unique_ptr<Dialog>> dialogs_;  // the first is shown; the rest wait
  int dialogs_made_ = 0;
  std::vector<std::function<void()>> chosen_;
  std::vector<Rect> drawn_;
  bool down_since_frame_[SDL_NUM_SCANCODES] = {};
  std::vector<SDL_Event> late_ups_;  // releases of keys no frame has seen down yet
};
