#!/usr/bin/python3
"""measure_start.py: the page's weight and its time to ready on a slow line, in headless Chromium.

    ZELKORA_WEB_DIR=build/web tests/web/measure_start.py [runs] [--gzip]

A fresh browser for each run (nothing cached), the network throttled through DevTools to
1.6 Mbit/s down, 750 kbit/s up and 150 ms of latency per request; the site served by Python's
http.server as the tests serve it (no compression; with --gzip, every file but the packed ROM
compressed on the way, as most web servers do). Prints the bytes transferred and the median
time from the start of the navigation to the calculator running (zelkora.ready), and to the
first request of the module's WebAssembly and of the ROM. Not a test: figures for the docs.
"""

import gzip
import http.server
import os
import statistics
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
os.environ.setdefault('ZELKORA_WEB_DIR', os.path.abspath('build/web'))

import page  # noqa: E402


def once(site):
    browser = page.Browser()
    try:
        d = browser.driver
        d.execute_cdp_cmd('Network.enable', {})
        d.execute_cdp_cmd('Network.emulateNetworkConditions', {
            'offline': False, 'latency': 150, 'downloadThroughput': 1.6e6 / 8,
            'uploadThroughput': 750e3 / 8})
        browser.open(site.url('index.html?model=83'))
        return browser.wait_js('''
            await zelkora.ready;
            const ready = performance.now();
            const all = [performance.getEntriesByType('navigation')[0],
                         ...performance.getEntriesByType('resource')];
            const start = (part) => (all.find((e) => e.name.includes(part)) || {}).startTime;
            return {ready, bytes: all.reduce((n, e) => n + e.transferSize, 0),
                    wasm: start('calculator.wasm'), rom: start('roms/'),
                    files: all.map((e) => e.name.split('/').pop())};''')
    finally:
        browser.close()


def compressing(site):
    """Serves the site's files gzip-compressed to a browser that takes it."""
    class Handler(http.server.SimpleHTTPRequestHandler):
        def __init__(self, *args, **kwargs):
            super().__init__(*args, directory=site.dir, **kwargs)

        def log_message(self, *args):
            pass

        def do_GET(self):
            path = self.translate_path(self.path)
            if not os.path.isfile(path) or path.endswith('.gz'):
                return super().do_GET()
            with open(path, 'rb') as f:
                body = gzip.compress(f.read(), 9)
            self.send_response(200)
            self.send_header('Content-Type', self.guess_type(path))
            self.send_header('Content-Encoding', 'gzip')
            self.send_header('Content-Length', str(len(body)))
            self.end_headers()
            self.wfile.write(body)

    site.server.RequestHandlerClass = Handler


def main():
    args = [a for a in sys.argv[1:] if a != '--gzip']
    runs = int(args[0]) if args else 5
    site = page.Site()
    if '--gzip' in sys.argv:
        compressing(site)
    try:
        results = [once(site) for _ in range(runs)]
    finally:
        site.close()
    med = lambda key: statistics.median(r[key] for r in results)  # noqa: E731
    print(f'files: {", ".join(results[0]["files"])}')
    print(f'page weight: {results[0]["bytes"] / 1000:.0f} kB transferred')
    print(f'ready: {med("ready") / 1000:.2f} s (median of {runs}); the module requested at '
          f'{med("wasm") / 1000:.2f} s, the ROM at {med("rom") / 1000:.2f} s')


if __name__ == '__main__':
    main()
