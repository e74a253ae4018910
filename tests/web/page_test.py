#!/usr/bin/python3
"""page_test.py: the web page (make web) in headless Chromium, beside the desktop program.

Run as `page_test.py CLASS` or `page_test.py CLASS.test_name` (CMake runs each test alone, so
that they run side by side). Where the page and the desktop are compared, the firmware's top
line is left out: it counts the time since power-on, which a browser clicking at its own pace
and a scripted run never share.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import page  # noqa: E402
from page import LCD_WIDTH, MODELS, PageTest, below_status, desktop  # noqa: E402

SEVEN_TIMES_SIX = 'wait 1s\npress 7\npress MUL\npress 6\npress ENTER\nwait 250ms\nlcd\n'


def desktop_rows(work, model, script):
    status, out, err = desktop(work, model, script)
    assert status == 0, err
    return below_status(out)


# A ROM that only halts: the TI-83's display memory stays as a cold start leaves it, all dark.
def halting_rom(size=262144):
    code = bytes([0x3E, 0x16, 0xD3, 0x04, 0xF3, 0x76])  # ld a,16h; out (4),a; di; halt
    return code + bytes(size - len(code))


ALL_DARK = ['#' * 96] * (64 - page.STATUS_ROWS)


class Models(PageTest):
    def test_every_model_starts_with_the_desktops_keypad(self):
        for model in MODELS:
            self.assertEqual(self.start(f'?model={model}'), model)
            self.assertEqual(self.browser.driver.title, f'Zelkora TI-{model}')
            keys = self.browser.js('return [...document.querySelectorAll("#keypad [data-key]")]'
                                   '.map(k => [k.dataset.key, k.textContent, k.title]);')
            self.assertEqual({k[0] for k in keys}, page.desktop_key_names(model), model)
            self.assertEqual(len(keys), 50)
            labels = {name: (text, title) for name, text, title in keys}
            self.assertEqual(labels['MUL'][0], '×')
            self.assertEqual(labels['ENTER'][1], 'PC keys: Enter, KP Enter')
            self.assertEqual(labels['F1' if model >= 85 else 'YEQU'][0], 'F1' if model >= 85 else 'Y=')
            rows = self.browser.lcd().splitlines()
            self.assertEqual((len(rows), {len(r) for r in rows}), (64, {LCD_WIDTH[model]}))
            self.assertNoConsoleProblems(f'TI-{model}')

    def test_the_lcd_takes_the_largest_whole_scale_that_fits(self):
        # The glass (the LCD and 2 pixels around it) and the keypad are 132 x 182 LCD pixels on
        # the TI-86, and keep 8 CSS pixels clear of the window's edges. The scale counts the
        # screen's own pixels: a phone's 2.5 to a CSS pixel. (Phones: class Phones.)
        for width, height, ratio in ((1000, 900, 1), (420, 800, 1), (1600, 1200, 1), (400, 800, 2.5)):
            if ratio != 1:
                self.browser.close()
                self.browser = page.Browser(width, height, pixel_ratio=ratio)
            self.browser.driver.set_window_size(width, height)
            self.start('?model=86')
            fit = self.browser.js('''
                const lcd = document.getElementById('lcd');
                return {canvas: lcd.width, css: lcd.getBoundingClientRect().width,
                        dpr: devicePixelRatio,
                        top: document.getElementById('glass').getBoundingClientRect().top,
                        w: document.documentElement.clientWidth, h: innerHeight,
                        keypad: document.getElementById('keypad').getBoundingClientRect().height,
                        down: document.documentElement.scrollHeight > innerHeight,
                        across: document.documentElement.scrollWidth >
                                document.documentElement.clientWidth};''')
            scale = fit['canvas'] / 128
            self.assertEqual(scale, int(scale), fit)
            self.assertEqual(fit['dpr'], ratio)
            self.assertAlmostEqual(fit['css'] * fit['dpr'], fit['canvas'], delta=0.5)
            self.assertFalse(fit['across'], fit)
            grown = (scale + 1) / fit['dpr']
            # A narrow window draws the keypad taller, for keys of 24 CSS pixels a finger can
            # hit, and may scroll down; else the calculator fits whole.
            stretched = fit['keypad'] > 114 * fit['css'] / 128 + 1
            self.assertTrue(stretched or not fit['down'], fit)
            self.assertTrue(132 * grown + 16 > fit['w'] or fit['top'] + 182 * grown + 8 > fit['h'], fit)

    def test_a_model_it_does_not_know(self):
        self.assertEqual(self.start('?model=84'), 83)
        self.assertIn('model=84 is not one of 82, 83, 85, 86', self.browser.message())


class Keypad(PageTest):
    def test_clicks_show_what_the_desktops_scripted_run_shows(self):
        for model in MODELS:
            expected = desktop_rows(self.work, model, SEVEN_TIMES_SIX)
            self.start(f'?model={model}')
            for name in ('7', 'MUL', '6', 'ENTER'):
                self.browser.key(name).click()
            self.browser.until_rows(expected, f'TI-{model}: 7 × 6 ENTER clicked')
            self.assertNoConsoleProblems(f'TI-{model}')

    def test_fast_typing_on_the_pc_keyboard(self):
        from selenium.webdriver.common.action_chains import ActionChains
        from selenium.webdriver.common.keys import Keys
        expected = desktop_rows(self.work, 83, 'wait 1s\ntype 12+34*2\npress ENTER\nwait 250ms\nlcd\n')
        self.start('?model=83')
        ActionChains(self.browser.driver).send_keys(
            '12', Keys.ADD, '34', Keys.MULTIPLY, '2', Keys.ENTER).perform()
        self.browser.until_rows(expected, 'typed 12+34*2 ENTER')

    def test_touch_and_a_key_held_lights_up(self):
        from selenium.webdriver.common.action_chains import ActionChains
        from selenium.webdriver.common.actions.action_builder import ActionBuilder
        from selenium.webdriver.common.actions.pointer_input import PointerInput
        from selenium.webdriver.common.actions import interaction
        from selenium.webdriver.common.keys import Keys
        expected = desktop_rows(self.work, 85, 'wait 1s\ntype 9/3\npress ENTER\nwait 250ms\nlcd\n')
        self.start('?model=85')
        finger = PointerInput(interaction.POINTER_TOUCH, 'finger')
        for name in ('9', 'DIV', '3', 'ENTER'):
            key = self.browser.key(name)
            actions = ActionBuilder(self.browser.driver, mouse=finger)
            actions.pointer_action.move_to(key).pointer_down().pointer_up()
            actions.perform()
        self.browser.until_rows(expected, 'tapped 9 ÷ 3 ENTER')

        # Two fingers hold two keys; the page notes which keys it lights meanwhile.
        self.browser.js('''window.litTogether = [];
            setInterval(() => { const lit = [...document.querySelectorAll("#keypad .held")];
                                if (lit.length > window.litTogether.length)
                                  window.litTogether = lit.map((k) => k.dataset.key).sort(); }, 10);''')
        both = ActionBuilder(self.browser.driver)
        fingers = [both.add_pointer_input(interaction.POINTER_TOUCH, f) for f in ('one', 'two')]
        for finger, name in zip(fingers, ('2ND', '7')):
            finger.create_pointer_move(origin=self.browser.key(name))
            finger.create_pointer_down()
            finger.create_pause(0.5)
            finger.create_pointer_up(0)
        both.perform()
        lit = 'return [...document.querySelectorAll("#keypad .held")].length;'
        self.browser.until(lambda: self.browser.js(lit) == 0, 'both keys let go')
        self.assertEqual(self.browser.js('return window.litTogether;'), ['2ND', '7'])

        # By place (the desktop's table), Shift is 2nd.
        from selenium.webdriver.support.ui import Select
        Select(self.browser.element('#keys-mode')).select_by_value('position')
        self.browser.element('#lcd').click()  # the keys to the calculator again
        held = 'return document.querySelector(\'[data-key="2ND"]\').classList.contains("held");'
        ActionChains(self.browser.driver).key_down(Keys.SHIFT).perform()
        self.browser.until(lambda: self.browser.js(held), '2nd lit while Shift is held')
        ActionChains(self.browser.driver).key_up(Keys.SHIFT).perform()
        self.browser.until(lambda: not self.browser.js(held), '2nd dark again')

    def test_turbo_runs_faster_and_keys_still_count(self):
        expected = desktop_rows(self.work, 83, SEVEN_TIMES_SIX)
        self.start('?model=83')
        self.browser.element('#turbo').click()
        self.assertTrue(self.browser.js('return zelkora.turbo;'))
        self.browser.until(lambda: self.browser.element('#speed').text.endswith('%')
                           and int(self.browser.element('#speed').text[:-1]) > 200, 'turbo above 200%')
        self.browser.press('7', 'MUL', '6', 'ENTER')
        self.browser.wait_js('zelkora.run(30);')
        self.assertEqual(below_status(self.browser.lcd()), expected)

    def test_press_takes_the_scripts_names(self):
        expected = desktop_rows(self.work, 86, 'wait 1s\npress 4\npress enter\nwait 250ms\nlcd\n')
        self.start('?model=86')
        with self.assertRaisesRegex(Exception, 'the TI-86 has no key YEQU'):
            self.browser.press('YEQU')
        self.browser.press('4', 'enter')
        self.browser.wait_js('zelkora.run(30);')
        self.assertEqual(below_status(self.browser.lcd()), expected)


class State(PageTest):
    def test_a_reload_comes_back_where_it_was(self):
        self.start('?model=83')
        rows = self.typed('7', 'MUL', '6', 'ENTER')
        self.browser.driver.refresh()
        self.browser.ready()
        self.browser.until_rows(rows, 'the state back after a reload')
        self.assertNoConsoleProblems('after the reload')

    def test_each_model_keeps_its_own_state(self):
        from selenium.webdriver.support.ui import Select
        self.start('?model=83')
        rows83 = self.typed('7', 'MUL', '6', 'ENTER')
        Select(self.browser.element('#model')).select_by_value('86')
        self.browser.until(lambda: self.browser.js('return zelkora.model;') == 86, 'the TI-86')
        self.assertIn('model=86', self.browser.driver.current_url)
        rows86 = self.typed('2', 'ADD', '2', 'ENTER')
        Select(self.browser.element('#model')).select_by_value('83')
        self.browser.until_rows(rows83, 'the TI-83 as it was left')
        self.assertEqual(self.start(), 83)  # no model asked for: the last one used
        self.start('?model=86')
        self.browser.until_rows(rows86, 'the TI-86 as it was left')


    def test_a_browser_that_keeps_nothing(self):
        # A private window may have no IndexedDB at all, or one that refuses every write (full):
        # the page says so, and the calculator runs on.
        expected = desktop_rows(self.work, 82, 'wait 1s\ntype 7*6\npress ENTER\nwait 250ms\n'
                                'press CLEAR\ntype 2\npress ENTER\nwait 250ms\nlcd\n')
        for broken, said in (('Object.defineProperty(window, "indexedDB", {value: undefined});',
                              "IndexedDB cannot be used (this browser keeps no IndexedDB here): the calculator's "
                              "state is kept only as the page closes, in local storage"),
                             ('IDBObjectStore.prototype.put = function () {'
                              ' throw new DOMException("the disk is full", "QuotaExceededError"); };',
                              "The calculator's state could not be kept in this browser")):
            self.browser.driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument', {'source': broken})
            self.start('?model=82')
            self.typed('7', 'MUL', '6', 'ENTER')
            self.browser.js('window.dispatchEvent(new Event("pagehide"));')
            self.browser.until(lambda: said in self.browser.message(), said)
            self.assertEqual(self.typed('CLEAR', '2', 'ENTER'), expected)
            self.browser.close()
            self.browser = page.Browser(*self.window)


IMAGE_KEYS = '''return await new Promise((ok, fail) => { const r = indexedDB.open("zelkora");
    r.onerror = fail; r.onsuccess = () => { r.result.transaction("images").objectStore("images")
      .getAllKeys().onsuccess = (e) => { r.result.close(); ok(e.target.result); }; }; });'''


class Keyboard(PageTest):
    def keys(self, *keys):
        from selenium.webdriver.common.action_chains import ActionChains
        ActionChains(self.browser.driver).send_keys(*keys).perform()

    def focused(self):
        return self.browser.js('const a = document.activeElement;'
                               'return a.id || (a.dataset && a.dataset.key && "key " + a.dataset.key) || a.tagName;')

    def test_characters_typed_reach_the_keys_they_name(self):
        # Typed 2+3*4 Enter is 14 on every model: '+' and '*' are Shift and a key of the main
        # block here, which by place would be 2nd and two other keys.
        from selenium.webdriver.common.keys import Keys
        for model in MODELS:
            expected = desktop_rows(self.work, model, 'wait 1s\ntype 2+3*4\npress ENTER\nwait 250ms\nlcd\n')
            self.start(f'?model={model}')
            self.keys('2+3*4', Keys.ENTER)
            self.browser.until_rows(expected, f'TI-{model}: typed 2+3*4 Enter')
            # The LCD's text, for a screen reader, read off its pixels.
            text = 'return document.getElementById("lcd-text").textContent.split("\\n");'
            self.browser.until(lambda: self.browser.js(text)[1:3] == ['2+3×4', '14'.rjust(LCD_WIDTH[model] // 6)],
                               f'TI-{model}: the LCD read as text')
            self.assertNoConsoleProblems(f'TI-{model}')

    def test_keys_by_place_are_remembered(self):
        from selenium.webdriver.support.ui import Select
        from selenium.webdriver.common.keys import Keys
        self.start('?model=83')
        self.assertEqual(self.browser.element('#keys-mode').get_attribute('value'), 'typed')
        Select(self.browser.element('#keys-mode')).select_by_value('position')
        self.browser.driver.refresh()
        self.browser.ready()
        self.assertEqual(self.browser.element('#keys-mode').get_attribute('value'), 'position')
        # By place, the key left of Backspace is ADD's other key on the TI-83 (STO, with X)... and
        # the digits are digits: 7, the key of * on a US keyboard (8) is 8.
        expected = desktop_rows(self.work, 83, 'wait 1s\ntype 7*8\npress ENTER\nwait 250ms\nlcd\n')
        self.keys('7', Keys.MULTIPLY, '8', Keys.ENTER)
        self.browser.until_rows(expected, 'by place: 7 KP* 8 Enter')

    def test_the_keyboard_alone_reaches_every_control_and_leaves_the_calculator(self):
        from selenium.webdriver.common.keys import Keys
        for model in MODELS:
            self.start(f'?model={model}')
            self.assertEqual(self.focused(), 'calculator')
            self.assertIn('Keys go to the calculator', self.browser.element('#keys-hint').text)
            # Tab leaves the calculator (on the TI-85/86 Tab is MORE on the desktop) for the keypad,
            # and the keypad for the next stop: the page again from the top.
            seen = []
            for _ in range(30):
                self.keys(Keys.TAB)
                seen.append(self.focused())
                if seen[-1] == 'calculator':
                    break
            self.assertEqual(seen[0][:4], 'key ', f'TI-{model}: {seen}')
            buttons = self.browser.js('return [...document.querySelectorAll("#bar button, #bar select")]'
                                      '.filter(b => b.offsetParent !== null).map(b => b.id);')
            for control in buttons:
                self.assertIn(control, seen, f'TI-{model}: Tab never reaches #{control}: {seen}')
            self.assertEqual(self.browser.js('return zelkora.turbo;'), False)
            self.browser.element('#turbo').send_keys(Keys.ENTER)
            self.assertEqual(self.browser.js('return zelkora.turbo;'), True, 'Enter presses Turbo')
            self.browser.element('#turbo').send_keys(' ')
            self.assertEqual(self.browser.js('return zelkora.turbo;'), False, 'Space presses Turbo')
            self.assertNoConsoleProblems(f'TI-{model}')
        # The model box goes through the models with Down, and keeps the focus meanwhile.
        self.browser.js('document.getElementById("model").focus();')
        self.keys(Keys.UP)
        self.browser.until(lambda: self.browser.js('return zelkora.model;') == 85, 'the TI-85 chosen')
        self.assertEqual(self.focused(), 'model')

    def test_the_keypad_is_one_stop_whose_keys_the_arrows_choose(self):
        from selenium.webdriver.common.keys import Keys
        expected = desktop_rows(self.work, 82, 'wait 1s\npress 8\npress ENTER\nwait 250ms\nlcd\n')
        self.start('?model=82')
        self.keys(Keys.TAB)
        self.assertEqual(self.focused(), 'key YEQU')
        self.assertEqual(self.browser.js('return [...document.querySelectorAll("#keypad [tabindex=\'0\']")].length;'), 1)
        name = lambda k: self.browser.key(k).get_attribute('aria-label')  # noqa: E731
        self.assertEqual(name('RECIP'), 'x inverse, alpha D')
        self.assertEqual(name('MUL'), 'times, 2nd [, alpha R')
        self.assertEqual(name('UP'), 'up')
        # Down from Y= along the first column to LOG, then right to 7 and 8.
        for key in [Keys.DOWN] * 6 + [Keys.RIGHT] * 2:
            self.keys(key)
        self.assertEqual(self.focused(), 'key 8')
        self.keys(Keys.ENTER)
        self.keys(Keys.END)
        self.assertEqual(self.focused(), 'key ENTER')
        self.keys(' ')
        self.browser.until_rows(expected, '8 ENTER pressed from the keypad')

    def test_the_help_shows_every_key_with_its_pc_keys(self):
        from selenium.webdriver.common.keys import Keys
        self.start('?model=86')
        self.keys('?')
        self.browser.until(lambda: self.browser.element('#help').is_displayed(), 'the help open')
        rows = self.browser.js('return [...document.querySelectorAll("#help tbody tr")]'
                               '.map(r => [...r.cells].map(c => c.textContent));')
        self.assertEqual(len(rows), 50)
        by_face = {r[0]: r for r in rows}
        self.assertEqual(by_face['+'][2], '+  X (ALPHA)')
        self.assertIn('A (ALPHA)', by_face['LOG'][2])
        self.assertIn('a (2ND ALPHA)', by_face['LOG'][2])
        self.assertIn('Page Down', by_face['MORE'][3])
        self.assertEqual(by_face['ENTER'][3], 'Enter, KP Enter')
        self.keys(Keys.ESCAPE)
        self.browser.until(lambda: not self.browser.element('#help').is_displayed(), 'the help closed')
        self.assertEqual(self.focused(), 'calculator')
        self.browser.element('#help-button').click()
        self.browser.until(lambda: self.browser.element('#help').is_displayed(), 'the help open again')
        self.browser.element('#help-close').click()

    def test_the_status_line_speaks(self):
        self.start('?model=83')
        self.assertEqual(self.browser.element('#message').get_attribute('role'), 'status')
        self.browser.until(lambda: self.browser.element('#speed').text.endswith('%'), 'the speed')
        self.browser.element('#speed').click()
        self.assertIn("of a real one's speed", self.browser.message())
        self.assertEqual(self.browser.element('#lcd').get_attribute('aria-label'), "The TI-83's display")


class Phones(PageTest):
    """A phone, emulated by Chromium (its size, a device pixel ratio of 3, touch): every key big
    enough for a finger, every label whole, the LCD in view, taps that count."""

    MEASURE = '''
        const box = (e) => e.getBoundingClientRect();
        const keys = [...document.querySelectorAll("#keypad .key")].map((k) => {
          const r = box(k); return [k.dataset.key, r.width, r.height]; });
        const cut = [...document.querySelectorAll("#keypad .label, #keypad .strip")]
            .filter((e) => e.offsetParent !== null && (e.scrollWidth > e.clientWidth + 1 ||
                                                       e.scrollHeight > e.clientHeight + 1))
            .map((e) => e.textContent);
        const lcd = box(document.getElementById("lcd")), pad = box(document.getElementById("keypad"));
        return {keys, cut, lcd: [lcd.left, lcd.top, lcd.right, lcd.bottom],
                pad: [pad.left, pad.top, pad.right, pad.bottom], w: innerWidth, h: innerHeight,
                across: document.documentElement.scrollWidth > document.documentElement.clientWidth,
                dpr: devicePixelRatio};'''

    def phone(self, width, height):
        d = self.browser.driver
        d.execute_cdp_cmd('Emulation.setDeviceMetricsOverride',
                          {'width': width, 'height': height, 'deviceScaleFactor': 3, 'mobile': True})
        d.execute_cdp_cmd('Emulation.setTouchEmulationEnabled', {'enabled': True, 'maxTouchPoints': 5})

    def tap(self, *names):
        from selenium.webdriver.common.actions import interaction
        from selenium.webdriver.common.actions.action_builder import ActionBuilder
        from selenium.webdriver.common.actions.pointer_input import PointerInput
        for name in names:
            self.browser.js('arguments[0].scrollIntoView({block: "nearest"});', self.browser.key(name))
            actions = ActionBuilder(self.browser.driver, mouse=PointerInput(interaction.POINTER_TOUCH, 'finger'))
            actions.pointer_action.move_to(self.browser.key(name)).pointer_down().pointer_up()
            actions.perform()

    def test_portrait_and_landscape(self):
        for width, height in ((390, 844), (844, 390)):
            if width > height:  # a fresh browser: the TI-86 as it starts
                self.browser.close()
                self.browser = page.Browser(*self.window)
            self.phone(width, height)
            for model in MODELS:
                self.start(f'?model={model}')
                fit = self.browser.js(self.MEASURE)
                where = f'TI-{model} at {width} x {height}'
                self.assertEqual(fit['dpr'], 3, where)
                small = [k for k in fit['keys'] if k[1] < 24 or k[2] < 24]
                self.assertEqual(small, [], f'{where}: keys under 24 x 24 CSS pixels')
                self.assertEqual(fit['cut'], [], f'{where}: labels cut')
                self.assertFalse(fit['across'], f'{where}: the page scrolls sideways')
                lcd, pad = fit['lcd'], fit['pad']
                self.assertTrue(lcd[0] >= 0 and lcd[2] <= fit['w'] and lcd[3] <= fit['h'], f'{where}: {fit}')
                if width > height:
                    self.assertGreater(pad[0], lcd[2], f'{where}: the keypad beside the LCD')
            expected = desktop_rows(self.work, 86, SEVEN_TIMES_SIX)
            self.tap('7', 'MUL', '6', 'ENTER')
            self.browser.until_rows(expected, f'{width} x {height}: 7 × 6 ENTER tapped')
            # The LCD stays in view while the keypad scrolls under the finger.
            self.browser.js('window.scrollTo(0, document.documentElement.scrollHeight);')
            lcd = self.browser.js('const r = document.getElementById("lcd").getBoundingClientRect();'
                                  'return [r.top, r.bottom, innerHeight];')
            self.assertTrue(lcd[0] >= 0 and lcd[1] <= lcd[2], f'{width} x {height}: the LCD scrolled away: {lcd}')
            self.assertNoConsoleProblems(f'{width} x {height}')


class Offline(PageTest):
    def worker(self):
        """Waits until the service worker runs the page; the caches."""
        self.browser.wait_js('await navigator.serviceWorker.ready;'
                             'while (!navigator.serviceWorker.controller) await new Promise(r => setTimeout(r, 50));')
        return sorted(self.browser.wait_js('return await caches.keys();'))

    def test_a_second_visit_starts_with_no_network(self):
        self.start('?model=85')
        rows = self.typed('7', 'MUL', '6', 'ENTER')
        caches = self.worker()
        with open(os.path.join(page.WEB_DIR, 'sw.js')) as f:
            version = f.read().split("const CACHE = '", 1)[1].split("'", 1)[0]
        self.assertEqual(caches, [version, 'zelkora-roms'])
        d = self.browser.driver
        d.execute_cdp_cmd('Network.enable', {})
        d.execute_cdp_cmd('Network.emulateNetworkConditions', {
            'offline': True, 'latency': 0, 'downloadThroughput': -1, 'uploadThroughput': -1})
        # The network gone for the service worker too: DevTools' emulation covers the page, not
        # always the worker's own fetches, so the server itself stops answering.
        self.site.server.shutdown()
        self.site.server.server_close()
        d.refresh()
        self.assertEqual(self.browser.ready(), 85)
        self.browser.until_rows(rows, 'the TI-85 where it was, offline')
        # The page can be installed: a manifest with its icons, shown standalone.
        manifest = self.browser.wait_js('return await (await fetch("manifest.webmanifest")).json();')
        self.assertEqual(manifest['display'], 'standalone')
        for icon in manifest['icons']:
            self.assertTrue(self.browser.wait_js('return (await fetch(arguments[0])).ok;', icon['src']), icon)
        self.assertNoConsoleProblems('offline')

    def test_a_new_build_replaces_the_cache(self):
        self.start('?model=83')
        old = self.worker()
        worker = os.path.join(self.site.dir, 'sw.js')
        with open(worker) as f:
            text = f.read()
        os.unlink(worker)  # a link to the build's: the test's own copy in its place
        self.site.add('sw.js', text.replace("const CACHE = 'zelkora-", "const CACHE = 'zelkora-new").encode())
        self.browser.wait_js('await (await navigator.serviceWorker.getRegistration()).update();')
        self.browser.until(lambda: any('zelkora-new' in c for c in self.browser.wait_js('return await caches.keys();'))
                           and len(self.browser.wait_js('return await caches.keys();')) == 2, 'the new cache alone')
        new = sorted(self.browser.wait_js('return await caches.keys();'))
        self.assertNotIn(old[0], new)
        self.assertIn('zelkora-roms', new)

    def test_the_page_links_to_its_readme_and_source(self):
        self.start('?model=83')
        links = self.browser.js('return [...document.querySelectorAll("#help-links a")].map(a => a.href);')
        self.assertEqual(len(links), 2)
        for link in links:
            self.assertTrue(self.browser.wait_js('return (await fetch(arguments[0])).ok;', link), link)
        self.assertIn("Zelkora's own free firmware", self.browser.message())
        self.assertIn('ROM', self.browser.message())


class Hidden(PageTest):
    def test_a_hidden_tab_runs_on_at_real_speed(self):
        # The firmware counts periods on its top line; hidden, the page counts them too.
        self.start('?model=83')
        d = self.browser.driver
        periods = 'return zelkora.periods;'
        first = self.browser.js(periods)
        self.browser.js('window.wasHidden = false; document.addEventListener("visibilitychange", '
                        '() => { window.wasHidden ||= document.hidden; });')
        # Another tab in front: this one is hidden.
        d.switch_to.new_window('tab')
        d.get(self.site.url('zelkora.css'))
        import time
        time.sleep(3)
        d.switch_to.window(d.window_handles[0])
        ran = self.browser.js(periods) - first
        self.assertTrue(self.browser.js('return window.wasHidden;'))
        self.assertGreater(ran, 120 * 2.5, f'{ran} periods in about 3 s hidden')
        self.assertLess(ran, 120 * 5)

    def test_a_frozen_tab_stands_still_and_says_so(self):
        self.start('?model=83')
        d = self.browser.driver
        d.switch_to.new_window('tab')
        d.get(self.site.url('zelkora.css'))
        first = d.window_handles[0]
        d.switch_to.window(first)
        before = self.browser.js('return zelkora.periods;')
        d.execute_cdp_cmd('Page.setWebLifecycleState', {'state': 'frozen'})
        import time
        time.sleep(3)
        d.execute_cdp_cmd('Page.setWebLifecycleState', {'state': 'active'})
        after = self.browser.js('return zelkora.periods;')
        self.assertLess(after - before, 120 * 1.5, 'the time frozen is not run at once')
        d.switch_to.window(d.window_handles[1])  # frozen, it was hidden: in front again
        d.switch_to.window(first)
        self.browser.until(lambda: 'The browser paused this tab for 3 s' in self.browser.message(), 'said')
        self.browser.until(lambda: self.browser.js('return zelkora.periods;') > after + 60, 'running again')


class StorageFaults(PageTest):
    """Each fault of the browser's storage ends with a message, a calculator that runs, and the
    good state kept."""

    def kept(self):
        """Types on the TI-83 and waits until IndexedDB has it (the journal dropped again); the
        LCD's rows and the image's key."""
        self.start('?model=83')
        rows = self.typed('7', 'MUL', '6', 'ENTER')
        self.browser.js('window.dispatchEvent(new Event("pagehide"));')
        journal = 'return Object.keys(localStorage).filter(k => k.startsWith("zelkora.unsaved."));'
        self.browser.until(lambda: self.browser.js(journal) == [], 'the image in IndexedDB')
        return rows, self.browser.wait_js(IMAGE_KEYS)[0]

    def test_a_database_held_by_other_versions_of_the_page(self):
        # One tab holds the database open and never lets go, and asks for a newer version
        # (blocked): a page opened then would wait for ever, but gives up in time.
        self.site.add('hold.html', b"""<script>
            const first = indexedDB.open('zelkora', 1);
            first.onupgradeneeded = () => { for (const s of ['images', 'roms']) first.result.createObjectStore(s); };
            first.onsuccess = () => { window.held = first.result; indexedDB.open('zelkora', 2); };
            </script>""")
        self.browser.open(self.site.url('hold.html'))
        self.browser.until(lambda: self.browser.js('return Boolean(window.held);'), 'the database held')
        self.browser.driver.switch_to.new_window('tab')
        self.start('?model=83')
        self.browser.until(lambda: 'did not open in time' in self.browser.message(), 'the message')
        self.assertIn("the calculator's state is kept only as the page closes", self.browser.message())
        expected = desktop_rows(self.work, 83, 'wait 1s\ntype 4+5\npress ENTER\nwait 250ms\nlcd\n')
        self.assertEqual(self.typed('4', 'ADD', '5', 'ENTER'), expected)
        # As it says: the state comes back from local storage.
        self.browser.driver.refresh()
        self.browser.ready()
        self.browser.until_rows(expected, 'the state back from local storage')

    def test_a_page_gives_the_database_up_to_a_newer_version(self):
        rows, _ = self.kept()
        self.browser.driver.switch_to.new_window('tab')
        self.browser.open(self.site.url('zelkora.css'))
        self.browser.wait_js('''await new Promise((ok, fail) => { const r = indexedDB.open('zelkora', 2);
                                  r.onsuccess = () => { r.result.close(); ok(); }; r.onerror = fail; });''')
        self.browser.driver.switch_to.window(self.browser.driver.window_handles[0])
        self.browser.until(lambda: 'no longer kept' in self.browser.message(), 'the first tab says so')
        self.assertEqual(below_status(self.browser.lcd()), rows)

    def test_a_damaged_journal_is_ignored_and_the_kept_state_used(self):
        rows, key = self.kept()
        for damage in ('AAAAAAAAAAAA', 'Z1:00000000:AAAA', 'Z1:3d5f2d2c:'):
            # Damaged while no page runs (a page that goes away writes its journal).
            self.browser.open(self.site.url('zelkora.css'))
            self.browser.js('localStorage.setItem("zelkora.unsaved." + arguments[0], arguments[1]);', key, damage)
            self.start('?model=83')
            self.browser.until(lambda: 'is damaged' in self.browser.message(), f'{damage}: the message')
            self.assertIn('it is ignored, and the state kept before it is used', self.browser.message())
            self.browser.until_rows(rows, f'{damage}: the state from IndexedDB')

    def test_a_damaged_image_in_the_database_is_kept_aside(self):
        _, key = self.kept()
        self.browser.open(self.site.url('zelkora.css'))
        self.browser.js('localStorage.removeItem("zelkora.unsaved." + arguments[0]);', key)
        self.browser.wait_js('''await new Promise(ok => { const r = indexedDB.open("zelkora");
            r.onsuccess = () => { const tx = r.result.transaction("images", "readwrite");
              tx.objectStore("images").put(new Uint8Array(12).buffer, arguments[0]);
              tx.oncomplete = () => { r.result.close(); ok(); }; }; });''', key)
        self.start('?model=83')
        self.browser.until(lambda: 'damaged (it is 12 bytes, not 33580)' in self.browser.message(), 'the message')
        self.assertIn(key + '.damaged', self.browser.wait_js(IMAGE_KEYS))
        expected = desktop_rows(self.work, 83, 'wait 1s\ntype 2\npress ENTER\nwait 250ms\nlcd\n')
        self.assertEqual(self.typed('2', 'ENTER'), expected)

    def test_a_second_tab_on_the_same_model_keeps_nothing_until_it_takes_over(self):
        self.start('?model=83')
        first = self.browser.driver.current_window_handle
        self.browser.driver.switch_to.new_window('tab')
        self.start('?model=83')
        self.browser.until(lambda: 'open in another tab' in self.browser.message(), 'the second tab says so')
        second = self.browser.driver.current_window_handle
        self.browser.driver.switch_to.window(first)
        rows = self.typed('7', 'MUL', '6', 'ENTER')
        self.browser.driver.switch_to.window(second)
        self.browser.element('#take-over').click()
        self.browser.until(lambda: 'This tab keeps the TI-83' in self.browser.message(), 'taken over')
        self.browser.until_rows(rows, "the first tab's state in the second")
        self.assertFalse(self.browser.element('#take-over').is_displayed())
        self.browser.driver.switch_to.window(first)
        self.browser.until(lambda: 'took this calculator' in self.browser.message(), 'the first tab told')
        self.assertNoConsoleProblems('two tabs')

    def test_a_huge_file_is_refused_by_its_size(self):
        self.start('?model=83')
        huge = os.path.join(self.work, 'huge.bin')
        with open(huge, 'wb') as f:
            f.truncate(3 << 30)  # sparse: 3 GB that take no room
        heap = self.browser.js('return performance.memory.usedJSHeapSize;')
        self.browser.element('#image-file').send_keys(huge)
        self.browser.until(lambda: f'huge.bin is {3 << 30} bytes: not a RAM image' in self.browser.message(),
                           'refused')
        self.assertLess(self.browser.js('return performance.memory.usedJSHeapSize;') - heap, 10 << 20)


class Images(PageTest):
    def test_an_image_from_the_page_opens_on_the_desktop(self):
        for model in (83, 86):
            self.start(f'?model={model}')
            rows = self.typed('7', 'MUL', '6', 'ENTER')
            self.browser.element('#image-save').click()
            image = self.browser.downloaded(f'image.{model}')
            path = os.path.join(self.work, f'image.{model}')
            with open(path, 'wb') as f:
                f.write(image)
            status, out, err = desktop(self.work, path, 'lcd\nsave\n')
            self.assertEqual(status, 0, err)
            self.assertEqual(below_status(out), rows, f'TI-{model}: the desktop shows the page')
            with open(path, 'rb') as f:
                self.assertEqual(f.read(), image, f'TI-{model}: the desktop saves the same image again')

    def test_an_image_from_the_desktop_opens_in_the_page(self):
        status, out, err = desktop(self.work, 'work.85', 'wait 1s\ntype 12*3\npress ENTER\nwait 250ms\nsave\nlcd\n')
        self.assertEqual(status, 0, err)
        self.start('?model=83')
        self.browser.element('#image-file').send_keys(os.path.join(self.work, 'work.85'))
        self.browser.until(lambda: self.browser.js('return zelkora.model;') == 85, 'the TI-85 from its image')
        self.browser.until_rows(below_status(out), 'the desktop\'s LCD in the page')
        self.assertIn('Opened the RAM image work.85 on the TI-85', self.browser.message())
        self.assertIn('model=85', self.browser.driver.current_url)

    def test_a_file_that_is_no_image_changes_nothing(self):
        self.start('?model=83')
        rows = self.typed('7', 'ENTER')
        bad = os.path.join(self.work, 'notes.txt')
        with open(bad, 'wb') as f:
            f.write(b'hello')
        self.browser.element('#image-file').send_keys(bad)
        self.browser.until(lambda: 'notes.txt is 5 bytes: not a RAM image' in self.browser.message(), 'refused')
        self.assertEqual(self.browser.js('return zelkora.model;'), 83)
        self.assertEqual(below_status(self.browser.lcd()), rows)

    def test_a_screenshot_is_the_lcd_at_the_pages_scale(self):
        self.start('?model=82')
        self.browser.press('5', 'ENTER')
        lcd = self.browser.js('const t = zelkora.lcd(); document.getElementById("screenshot").click(); return t;')
        name = self.browser.until(lambda: next((n for n in os.listdir(self.browser.downloads)
                                                if n.endswith('.png')), None), 'a PNG download')
        width, height, pixels = page.read_png(self.browser.downloaded(name))
        scale = width // 96
        self.assertEqual((width, height), (96 * scale, 64 * scale))
        # The desktop's reading of a PNG: darker than half way between the greys of blur levels
        # 71 and 72 (117 and 121 of 255) is a dark pixel.
        grey = lambda x, y: pixels[y * scale + scale // 2][x * scale + scale // 2][0]  # noqa: E731
        text = ''.join(''.join('#' if grey(x, y) < 119 else '.' for x in range(96)) + '\n' for y in range(64))
        self.assertEqual(text, lcd)
        self.assertTrue(name.startswith('ti82-'), name)

    def test_a_screenshot_is_a_picture_the_desktops_scripts_take(self):
        self.site.add('halt.rom', halting_rom())
        self.start('?model=83&rom=halt.rom')
        self.browser.until_rows(ALL_DARK, 'the LCD dark')
        self.browser.element('#screenshot').click()
        name = self.browser.until(lambda: next((n for n in os.listdir(self.browser.downloads)
                                                if n.endswith('.png')), None), 'a PNG download')
        with open(os.path.join(self.work, 'shot.png'), 'wb') as f:
            f.write(self.browser.downloaded(name))
        with open(os.path.join(self.work, 'halt.rom'), 'wb') as f:
            f.write(halting_rom())
        status, out, err = desktop(self.work, 83, 'wait 1s\nexpect-lcd shot.png\n', 'halt.rom')
        self.assertEqual(status, 0, out + err)


class Roms(PageTest):
    def test_a_rom_from_the_site(self):
        self.site.add('halt.rom', halting_rom())
        self.start('?model=83&rom=halt.rom')
        self.browser.until_rows(ALL_DARK, 'the ROM of rom= runs')
        self.assertNoConsoleProblems('rom=halt.rom')

    def test_rom_urls_that_cannot_be_loaded(self):
        self.site.add('short.rom', b'\0' * 1000)
        other = f'http://localhost:{self.site.port}/roms/ti83.rom'
        cases = (('missing.rom', 'missing.rom: the server answered 404'),
                 ('short.rom', 'short.rom is 1000 bytes, but a TI-83 ROM image is 262144 bytes'),
                 (other, 'only a ROM of this site'))
        for url, said in cases:
            self.open('?model=83&rom=' + url)
            with self.assertRaises(Exception):
                self.browser.ready()
            self.assertIn(said, self.browser.message())
        self.assertFalse([r for r in self.site.requests if r[1].startswith('/roms/ti83.rom')], self.site.requests)

    def test_a_rom_the_user_chooses_stays_in_the_browser(self):
        self.start('?model=83')
        firmware_rows = self.typed('7', 'MUL', '6', 'ENTER')
        own = os.path.join(self.work, 'mine.rom')
        with open(own, 'wb') as f:
            f.write(halting_rom())
        requests = len(self.site.requests)
        self.browser.element('#rom-file').send_keys(own)
        self.browser.until_rows(ALL_DARK, 'the chosen ROM runs')
        self.assertIn('runs mine.rom, which is kept in this browser only', self.browser.message())
        self.browser.driver.refresh()
        self.browser.ready()
        self.browser.until_rows(ALL_DARK, 'the chosen ROM after a reload')
        self.assertTrue(all(method == 'GET' and not path.startswith('/roms/')
                            for method, path in self.site.requests[requests:]), self.site.requests[requests:])
        self.browser.element('#firmware').click()
        self.browser.until_rows(firmware_rows, 'the free firmware where it was left')

    def test_files_dropped_on_the_page(self):
        self.start('?model=83')
        self.browser.wait_js('zelkora.run(60);')
        rows = below_status(self.browser.lcd())
        self.browser.drop('photo.jpg', b'\xff\xd8' * 5000)
        self.browser.until(lambda: 'photo.jpg is 10000 bytes: neither a RAM image nor a TI-83 ROM image '
                           '(262144 bytes)' in self.browser.message(), 'refused')
        self.assertEqual(below_status(self.browser.lcd()), rows)
        self.browser.drop('dump.rom', halting_rom())
        self.browser.until_rows(ALL_DARK, 'the dropped ROM runs')
        self.assertNoConsoleProblems('drops')

    def test_a_rom_of_the_wrong_size_changes_nothing(self):
        self.start('?model=83')
        self.browser.wait_js('zelkora.run(60);')
        rows = below_status(self.browser.lcd())
        small = os.path.join(self.work, 'ti85.rom')
        with open(small, 'wb') as f:
            f.write(halting_rom(131072))
        self.browser.element('#rom-file').send_keys(small)
        self.browser.until(lambda: 'ti85.rom is 131072 bytes, but a TI-83 ROM image is 262144 bytes '
                           '(choose the TI-82 or TI-85 for it)' in self.browser.message(), 'refused')
        self.browser.wait_js('zelkora.run(10);')
        self.assertEqual(below_status(self.browser.lcd()), rows)


if __name__ == '__main__':
    page.main()
