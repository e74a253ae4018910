"""page.py: the web page in a real browser, and the desktop program beside it, for the tests.

Site     build/web served on a free port of 127.0.0.1 by Python's http.server (in a thread of the
         test), with files of the test's own beside it; it notes every request.
Browser  Debian's Chromium, headless, driven through chromedriver by Selenium, with a fresh
         profile, downloads into a folder of the test's, and the console kept.
desktop  the desktop program run on a script in a scratch folder: its exit status, output,
         and the files it wrote.

Set by CMake: ZELKORA_WEB_DIR (the site), ZELKORA_BINARY, ZELKORA_FIRMWARE_DIR. Without the
browser, its driver or Selenium the test is skipped (exit status 77).
"""

import base64
import functools
import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import zlib
import struct

SKIP = 77
WEB_DIR = os.environ.get('ZELKORA_WEB_DIR', '')
ZELKORA = os.environ.get('ZELKORA_BINARY', '')
FIRMWARE = os.environ.get('ZELKORA_FIRMWARE_DIR', '')
CHROMIUM = shutil.which('chromium') or '/usr/bin/chromium'
CHROMEDRIVER = shutil.which('chromedriver') or '/usr/bin/chromedriver'

try:
    from selenium import webdriver
    from selenium.common.exceptions import TimeoutException
    from selenium.webdriver.chrome.options import Options
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support.ui import WebDriverWait
except ImportError:
    webdriver = None

MODELS = (82, 83, 85, 86)
LCD_WIDTH = {82: 96, 83: 96, 85: 128, 86: 128}
STATUS_ROWS = 8  # the firmware's top line: the ticks since power-on and a blinking block


def skip_without_browser():
    missing = [what for what, there in (('chromium', os.access(CHROMIUM, os.X_OK)),
                                        ('chromedriver', os.access(CHROMEDRIVER, os.X_OK)),
                                        ('python3-selenium', webdriver is not None)) if not there]
    if missing:
        print('SKIP: not installed: ' + ', '.join(missing))
        sys.exit(SKIP)


def below_status(lcd):
    """The LCD's rows under the firmware's top line, which counts the time."""
    return lcd.splitlines()[STATUS_ROWS:]


# --- the site ---------------------------------------------------------------------------------
class Site:
    """build/web and the test's own files, served from a folder of links."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix='zelkora-site-')
        for name in os.listdir(WEB_DIR):
            os.symlink(os.path.join(WEB_DIR, name), os.path.join(self.dir, name))
        self.requests = []
        site = self

        class Handler(http.server.SimpleHTTPRequestHandler):
            def log_message(self, *args):
                site.requests.append((self.command, self.path))

        self.server = http.server.ThreadingHTTPServer(
            ('127.0.0.1', 0), functools.partial(Handler, directory=self.dir))
        self.port = self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def url(self, path=''):
        return f'http://127.0.0.1:{self.port}/{path}'

    def add(self, name, data):
        with open(os.path.join(self.dir, name), 'wb') as f:
            f.write(data)

    def close(self):
        self.server.shutdown()
        self.server.server_close()
        shutil.rmtree(self.dir, ignore_errors=True)


# --- the browser ------------------------------------------------------------------------------
class Browser:
    """A headless Chromium with a fresh profile; downloads go to self.downloads."""

    def __init__(self, width=1000, height=900, pixel_ratio=1):
        self.profile = tempfile.mkdtemp(prefix='zelkora-profile-')
        self.downloads = tempfile.mkdtemp(prefix='zelkora-downloads-')
        o = Options()
        o.binary_location = CHROMIUM
        for flag in ('--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                     '--disable-background-networking', '--disable-component-update',
                     '--disable-sync', f'--window-size={width},{height}',
                     f'--force-device-scale-factor={pixel_ratio}',
                     f'--user-data-dir={self.profile}'):
            o.add_argument(flag)
        if os.geteuid() == 0:
            o.add_argument('--no-sandbox')  # Chromium's sandbox refuses to run as root
        # Downloads go where the preferences say. (Chromium's DevTools call for the same,
        # Browser.setDownloadBehavior, waited for every other browser's on the machine: browsers
        # started side by side took turns.)
        o.add_experimental_option('prefs', {'download.default_directory': self.downloads,
                                            'download.prompt_for_download': False})
        o.set_capability('goog:loggingPrefs', {'browser': 'ALL'})
        self.driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=o)
        self.driver.set_script_timeout(60)
        self.console = []

    def close(self):
        self.driver.quit()
        shutil.rmtree(self.profile, ignore_errors=True)
        shutil.rmtree(self.downloads, ignore_errors=True)

    def open(self, url):
        self.driver.get(url)

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def wait_js(self, script, *args):
        """Runs an async function's body; its result, or the message it threw as an Exception."""
        result = self.driver.execute_async_script(
            'const args = [...arguments], done = args.pop();'
            '(async function () {' + script + '}).apply(null, args).then('
            'v => done({ok: v === undefined ? null : v}), e => done({error: String(e && e.message || e)}));',
            *args)
        if 'error' in result:
            raise Exception(result['error'])
        return result['ok']

    def ready(self):
        """Waits for window.zelkora.ready; the model that runs."""
        return self.wait_js('await zelkora.ready; return zelkora.model;')

    def press(self, *names):
        self.wait_js('for (const k of arguments) await zelkora.press(k);', *names)

    def lcd(self):
        return self.js('return zelkora.lcd();')

    def element(self, css):
        return self.driver.find_element(By.CSS_SELECTOR, css)

    def key(self, name):
        return self.element(f'#keypad [data-key="{name}"]')

    def drop(self, name, data):
        """Drops a file on the page, as a file manager's drag and drop delivers it."""
        self.js('''
            const bytes = Uint8Array.from(atob(arguments[1]), (c) => c.charCodeAt(0));
            const files = new DataTransfer();
            files.items.add(new File([bytes], arguments[0]));
            for (const kind of ['dragover', 'drop']) {
              document.body.dispatchEvent(
                  new DragEvent(kind, {dataTransfer: files, bubbles: true, cancelable: true}));
            }
        ''', name, base64.b64encode(data).decode())

    def message(self):
        return self.element('#message').text

    def until(self, condition, what, timeout=20):
        """Waits for condition() to be true; fails the test with `what` and the LCD when not."""
        try:
            return WebDriverWait(self.driver, timeout, poll_frequency=0.05).until(lambda _: condition())
        except TimeoutException:
            raise AssertionError(f'{what} did not happen within {timeout} s; the LCD:\n{self.lcd()}')

    def until_rows(self, rows, what):
        self.until(lambda: below_status(self.lcd()) == rows, what)

    def downloaded(self, name, timeout=20):
        """The bytes of a finished download."""
        path = os.path.join(self.downloads, name)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if os.path.exists(path) and not os.path.exists(path + '.crdownload'):
                with open(path, 'rb') as f:
                    data = f.read()
                if data:
                    return data
            time.sleep(0.05)
        raise AssertionError(f'no download {name} in {os.listdir(self.downloads)}')

    def take_console(self):
        """The console's messages since the last call: (level, text)."""
        self.console += [(e['level'], e['message']) for e in self.driver.get_log('browser')]
        out, self.console = self.console, []
        return out

    def console_problems(self):
        return [(level, text) for level, text in self.take_console() if level in ('SEVERE', 'WARNING')]


# --- the desktop program ------------------------------------------------------------------------
def rom(model):
    return os.path.join(FIRMWARE, f'ti{model}.rom')


def desktop(dir, model_or_image, script, rom_path=None):
    """Runs the desktop program on a script in `dir` (on the model's free firmware unless a ROM
    is given); (status, stdout, stderr)."""
    with open(os.path.join(dir, 'script.txt'), 'w') as f:
        f.write(script)
    model = int(str(model_or_image).rsplit('.', 1)[-1])
    env = dict(os.environ, ZELKORA_VIDEO='headless', SDL_AUDIODRIVER='dummy')
    command = [ZELKORA, str(model_or_image), '-rom', rom_path or rom(model), '-script', 'script.txt']
    run = subprocess.run(command,
                         cwd=dir, env=env, capture_output=True, text=True, timeout=120)
    return run.returncode, run.stdout, run.stderr


def desktop_key_names(model):
    """The key names the desktop's scripts know for a model, from its message for a wrong one."""
    with tempfile.TemporaryDirectory() as dir:
        _, _, err = desktop(dir, model, 'press NOSUCHKEY\n')
    return set(err.split('its keys are ', 1)[1].split())


# --- PNG pictures -----------------------------------------------------------------------------
def read_png(data):
    """(width, height, rows of (r, g, b) tuples) of an 8-bit, non-interlaced RGB or RGBA PNG."""
    assert data[:8] == b'\x89PNG\r\n\x1a\n', 'not a PNG'
    at, idat = 8, b''
    while at < len(data):
        length, kind = struct.unpack('>I4s', data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b'IHDR':
            width, height, depth, colour, _, _, interlace = struct.unpack('>IIBBBBB', body)
            assert depth == 8 and colour in (2, 6) and interlace == 0, 'an unusual PNG'
        elif kind == b'IDAT':
            idat += body
        at += 12 + length
    n = 4 if colour == 6 else 3
    raw, stride, rows, prior = zlib.decompress(idat), width * n, [], bytearray(width * n)
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        kind, row = line[0], bytearray(line[1:])
        for i in range(stride):
            a = row[i - n] if i >= n else 0
            b, c = prior[i], prior[i - n] if i >= n else 0
            if kind == 1:
                row[i] = (row[i] + a) & 255
            elif kind == 2:
                row[i] = (row[i] + b) & 255
            elif kind == 3:
                row[i] = (row[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(row[x * n:x * n + 3]) for x in range(width)])
        prior = row
    return width, height, rows


# --- a test with a site and a browser -----------------------------------------------------------
class PageTest(unittest.TestCase):
    window = (1000, 900)

    def setUp(self):
        self.site = Site()
        self.browser = Browser(*self.window)
        self.work = tempfile.mkdtemp(prefix='zelkora-work-')

    def tearDown(self):
        self.browser.close()
        self.site.close()
        shutil.rmtree(self.work, ignore_errors=True)

    def open(self, query=''):
        self.browser.open(self.site.url('index.html' + query))

    def start(self, query=''):
        """Opens the page and waits until the calculator runs; the model."""
        self.open(query)
        return self.browser.ready()

    def typed(self, *keys):
        """Presses the keys, lets the firmware answer; the LCD's rows under its top line."""
        self.browser.press(*keys)
        self.browser.wait_js('zelkora.run(30);')
        return below_status(self.browser.lcd())

    def assertNoConsoleProblems(self, what):
        self.assertEqual(self.browser.console_problems(), [], what)


def main():
    skip_without_browser()
    for name, value in (('ZELKORA_WEB_DIR', WEB_DIR), ('ZELKORA_BINARY', ZELKORA),
                        ('ZELKORA_FIRMWARE_DIR', FIRMWARE)):
        if not value:
            sys.exit(f'{name} is not set')
    if not os.path.exists(os.path.join(WEB_DIR, 'calculator.wasm')):
        sys.exit(f'no browser build in {WEB_DIR}: make web')
    unittest.main(module='__main__', verbosity=2)
