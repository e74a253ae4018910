#!/usr/bin/python3
"""speed.py: the calculator in the browser, unthrottled, beside the same code built natively.

The work is bench_web's: the TI-83 firmware counting the primes up to 1,000,000, with the
keys typed through window.zelkora.press and the periods run by zelkora.run, timed in the
page with performance.now(). bench_web runs it through the same exported functions, compiled
by g++ as the desktop program is. The two alternate on this machine (native, browser, native,
...), so a change in the machine's load hits both alike; it prints every run's figure, the
medians and the median of the per-pair ratios browser / native.

  bench/web/speed.py [-n RUNS] [-p PERIODS] [BUILD]     defaults 7 runs, 6000 periods, build

Needs `make web` and the target bench_web built in BUILD, Chromium, chromedriver and
python3-selenium (scripts/setup.sh installs them).
"""

import argparse
import os
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', 'tests', 'web'))

T_STATES_PER_PERIOD = 50000

BROWSER_RUN = '''
    await zelkora.ready;
    for (const k of ['1', '0', '0', '0', '0', '0', '0', 'PRGM']) await zelkora.press(k);
    const t0 = performance.now();
    zelkora.run(arguments[0]);
    return performance.now() - t0;
'''


def main():
    parser = argparse.ArgumentParser(description='the browser build\'s speed against the native one')
    parser.add_argument('-n', type=int, default=7, help='runs of each (default 7)')
    parser.add_argument('-p', type=int, default=6000, help='periods per run (default 6000)')
    parser.add_argument('build', nargs='?', default=os.path.join(HERE, '..', '..', 'build'))
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    native_bin = os.path.join(build, 'bench', 'web', 'bench_web')
    os.environ.setdefault('ZELKORA_WEB_DIR', os.path.join(build, 'web'))
    import page
    page.skip_without_browser()
    for need in (native_bin, os.path.join(page.WEB_DIR, 'calculator.wasm')):
        if not os.path.exists(need):
            sys.exit(f'speed.py: {need} is missing: build bench_web and make web in {build}')

    site = page.Site()
    browser = page.Browser()
    natives, browsers = [], []
    try:
        for run in range(args.n):
            out = subprocess.run([native_bin, str(args.p)], capture_output=True, text=True, check=True).stdout
            natives.append(float(out.split()[1]))
            browser.open(site.url('index.html?model=83'))
            ms = browser.wait_js(BROWSER_RUN, args.p)
            browsers.append(args.p * T_STATES_PER_PERIOD / (ms / 1000))
            print(f'run {run + 1}: native {natives[-1]:.4e}  browser {browsers[-1]:.4e} T-states/s  '
                  f'ratio {browsers[-1] / natives[-1]:.3f}', flush=True)
    finally:
        browser.close()
        site.close()
    ratios = [b / n for b, n in zip(browsers, natives)]
    native, web = statistics.median(natives), statistics.median(browsers)
    print(f'median native:  {native:.4e} T-states/s ({native / 6e6:.0f} x a 6 MHz calculator)')
    print(f'median browser: {web:.4e} T-states/s ({web / 6e6:.0f} x a 6 MHz calculator)')
    print(f'median ratio browser/native: {statistics.median(ratios):.3f}')


if __name__ == '__main__':
    main()
