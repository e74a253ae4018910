"""transfer_page_test.py: calculator files in and out of the page, in headless Chromium.

A program dropped on the page and one chosen with Send… reach the calculator: its variable table
(the firmware's table screen) shows what the desktop program's shows after the same sends; they
come back through zelkora.receive byte for byte (one, and all as a group), on all four models.
Files are written here by the format's own rules (an oracle apart from the module's writer),
with the comment the page gives the files it receives.
"""

import base64
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import page  # noqa: E402
from page import MODELS, PageTest, below_status, desktop  # noqa: E402

PROGRAM = {82: 0x05, 83: 0x05, 85: 0x12, 86: 0x12}
TABLE_KEY = {82: 'YEQU', 83: 'YEQU', 85: 'F1', 86: 'F1'}
COMMENT = b'Received by Zelkora'


def word(n):
    return bytes([n & 0xFF, n >> 8])


def tifile(model, variables, comment=COMMENT):
    """A calculator file of (name, type, data) variables: one alone, several as a group."""
    section = b''
    for name, kind, data in variables:
        if model in (82, 83):
            header = word(len(data)) + bytes([kind]) + name.ljust(8, b'\0')
        elif model == 85:
            header = word(len(data)) + bytes([kind, len(name)]) + name
        else:
            header = word(len(data)) + bytes([kind, len(name)]) + name.ljust(8, b' ')
        section += word(len(header)) + header + word(len(data)) + data
    head = b'**TI%d**' % model + bytes([0x1A, 0x0C if model == 85 else 0x0A, 0])
    return head + comment.ljust(42, b'\0') + word(len(section)) + section + word(sum(section) & 0xFFFF)


def program(n, seed):
    """A program's data: its length, then a pattern."""
    body = bytes((i * 7 + seed) & 0xFF for i in range(n))
    return word(len(body)) + body


class Transfers(PageTest):
    def receive(self, name):
        return base64.b64decode(self.browser.wait_js(
            'const b = await zelkora.receive(arguments[0]);'
            'let s = ""; for (const c of b) s += String.fromCharCode(c); return btoa(s);', name))

    def until_message(self, text):
        self.browser.until(lambda: self.browser.message() == text, f'the message "{text}"'
                           f' (it says "{self.browser.message()}")')

    def test_files_dropped_and_chosen_reach_the_table_and_come_back(self):
        for model in MODELS:
            with self.subTest(model=model):
                self.start(f'?model={model}')
                hello = (b'HELLO', PROGRAM[model], program(40, 1))
                world = (b'WORLD', PROGRAM[model], program(300, 2))
                files = {f'HELLO.{model}p': tifile(model, [hello]), f'WORLD.{model}p': tifile(model, [world])}
                for name, data in files.items():
                    with open(os.path.join(self.work, name), 'wb') as f:
                        f.write(data)

                self.browser.drop(f'HELLO.{model}p', files[f'HELLO.{model}p'])
                self.until_message(f'sent HELLO.{model}p (HELLO)')
                self.browser.element('#send-file').send_keys(os.path.join(self.work, f'WORLD.{model}p'))
                self.until_message(f'sent WORLD.{model}p (WORLD)')

                rows = self.typed(TABLE_KEY[model])
                status, out, err = desktop(self.work, model, f'wait 1s\nsend HELLO.{model}p\nsend WORLD.{model}p\n'
                                           f'press {TABLE_KEY[model]}\nwait 250ms\nlcd\n')
                self.assertEqual(status, 0, err)
                self.assertEqual(rows, below_status(out), 'the table as the desktop shows it')

                if model in (83, 86):
                    self.assertEqual(self.receive('HELLO'), files[f'HELLO.{model}p'])
                    self.assertEqual(self.receive('all'), tifile(model, [hello, world]))
                else:  # the calculator sends from its table: ENTER on the first entry
                    self.browser.js('window.got = zelkora.receive("HELLO");')
                    self.browser.press('ENTER')
                    got = self.browser.wait_js(
                        'const b = await window.got; let s = "";'
                        'for (const c of b) s += String.fromCharCode(c); return btoa(s);')
                    self.assertEqual(base64.b64decode(got), files[f'HELLO.{model}p'])
                self.assertIn(f'received HELLO.{model}p', self.browser.message())
                self.assertNoConsoleProblems(f'TI-{model}')

    def test_the_variables_list_downloads_a_variable_and_all(self):
        self.start('?model=86')
        hello = (b'HELLO', 0x12, program(40, 1))
        world = (b'WORLD', 0x12, program(900, 2))
        # Two files dropped at once go one after the other.
        self.browser.js('''
            const files = new DataTransfer();
            for (const [name, data] of arguments[0])
              files.items.add(new File([Uint8Array.from(atob(data), (c) => c.charCodeAt(0))], name));
            for (const kind of ['dragover', 'drop'])
              document.body.dispatchEvent(
                  new DragEvent(kind, {dataTransfer: files, bubbles: true, cancelable: true}));''',
                        [[f'{v[0].decode()}.86p', base64.b64encode(tifile(86, [v])).decode()] for v in (hello, world)])
        self.until_message('sent WORLD.86p (WORLD)')
        self.browser.element('#vars-button').click()
        self.browser.until(lambda: self.browser.js(
            'return [...document.querySelectorAll("#variables li button")].map(b => b.textContent);')
            == ['HELLO', 'WORLD'], 'HELLO and WORLD in the list')
        self.browser.element('#variables li button').click()
        self.assertEqual(self.browser.downloaded('HELLO.86p'), tifile(86, [hello]))
        self.browser.element('#vars-all').click()
        self.assertEqual(self.browser.downloaded('variables.86g'), tifile(86, [hello, world]))
        self.assertNoConsoleProblems('the list')

    def test_a_model_changed_under_a_waiting_receive_ends_it(self):
        self.start('?model=82')
        self.browser.js('window.got = zelkora.receive("HELLO").then(() => "came", (e) => e.message);')
        self.browser.until(lambda: 'receiving from the calculator' in self.browser.message(), 'the wait shown')
        self.browser.js('const s = document.getElementById("model"); s.value = "85";'
                        's.dispatchEvent(new Event("change"));')
        self.assertEqual(self.browser.wait_js('return await window.got;'),
                         'receive: ended, the calculator was started again')
        self.browser.until(lambda: self.browser.js('return zelkora.model;') == 85, 'the TI-85')
        hello = tifile(85, [(b'HELLO', 0x12, program(40, 1))])
        self.browser.drop('HELLO.85p', hello)
        self.until_message('sent HELLO.85p (HELLO)')
        self.assertNoConsoleProblems('the model changed')

    def test_files_that_cannot_be_sent_say_why(self):
        self.start('?model=83')
        good = tifile(83, [(b'HELLO', 5, program(40, 1))])
        cases = [
            ('CUT.83p', good[:-5], 'CUT.83p: corrupt file: it ends before its data section does'),
            ('OTHER.86p', tifile(86, [(b'X', 0x12, program(4, 0))]),
             'OTHER.86p: a TI-86 file, but the calculator is a TI-83'),
            ('PLUS.8xp', b'**TI83F*' + good[8:], 'PLUS.8xp: a TI-83 Plus file, but the calculator is a TI-83'),
        ]
        for name, data, text in cases:
            self.browser.drop(name, data)
            self.until_message(text)
            self.assertIn('error', self.browser.element('#message').get_attribute('class'))
        # A file of 3 GB is refused by its size: not a byte of it is read.
        self.browser.js('''
            const file = new File([new Uint8Array(8)], 'HUGE.83p');
            Object.defineProperty(file, 'size', {value: 3 * 2 ** 30});
            file.arrayBuffer = file.slice = () => { window.readHuge = true; throw new Error('read'); };
            const e = new DragEvent('drop', {bubbles: true, cancelable: true});
            Object.defineProperty(e, 'dataTransfer', {value: {files: [file]}});
            document.body.dispatchEvent(e);''')
        self.until_message('HUGE.83p is 3221225472 bytes: larger than any calculator file (65592 bytes at most)')
        self.assertIsNone(self.browser.js('return window.readHuge;'))
        with self.assertRaisesRegex(Exception, 'get NONE: the calculator has no variable of that name'):
            self.receive('NONE')
        # The calculator still takes files.
        self.browser.drop('HELLO.83p', good)
        self.until_message('sent HELLO.83p (HELLO)')
        self.assertNoConsoleProblems('refusals')


if __name__ == '__main__':
    page.main()
