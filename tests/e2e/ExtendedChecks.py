#!/usr/bin/env python3
"""Reads what the crashes of the end-to-end cases left in their folders: errordump.txt (the report,
one empty line, the extended section, every line ending in CR LF), the section's lines for the cases
that look at them, and errordump.dmp, read by a small minidump parser of ours.

  ExtendedChecks.py CASES_DIR NM CRASH_DLL HOST_DOUBLE

Expected offsets come from the test binaries themselves: the crash DLL's symbols (through NM) and the
PE headers of the files, never from the plugin under test.
"""
import datetime
import os
import re
import struct
import subprocess
import sys

SECTION_HEADING = re.compile(r'^scmcrash \d+\.\d+\.\d+: extended report$')
PARTS = ['\r\nHost build\r\n', '\r\nCall stack (', '\r\nStack dump (', '\r\nModules (']

# Minidump stream types.
THREAD_LIST_STREAM = 3
MODULE_LIST_STREAM = 4
EXCEPTION_STREAM = 6


def pe_facts(path):
    """Image base, image size and time stamp from a PE file's headers."""
    with open(path, 'rb') as f:
        data = f.read(4096)
    (nt,) = struct.unpack_from('<I', data, 0x3C)
    if data[nt:nt + 4] != b'PE\0\0':
        raise ValueError(f'{path} is no PE file')
    (time_stamp,) = struct.unpack_from('<I', data, nt + 8)
    optional = nt + 24
    (image_base,) = struct.unpack_from('<I', data, optional + 28)
    (image_size,) = struct.unpack_from('<I', data, optional + 56)
    return image_base, image_size, time_stamp


def symbol_address(nm, path, name):
    output = subprocess.run([nm, path], check=True, capture_output=True, text=True).stdout
    for line in output.splitlines():
        fields = line.split()
        if len(fields) == 3 and fields[2] == name:
            return int(fields[0], 16)
    raise ValueError(f'no symbol {name} in {path}')


class Minidump:
    """The few streams of a minidump that the checks read."""

    def __init__(self, data):
        if data[:4] != b'MDMP':
            raise ValueError('no minidump signature')
        count, directory = struct.unpack_from('<II', data, 8)
        self.data = data
        self.streams = {}
        for i in range(count):
            kind, size, rva = struct.unpack_from('<III', data, directory + 12 * i)
            self.streams[kind] = (rva, size)

    def stream(self, kind):
        if kind not in self.streams:
            raise ValueError(f'no stream of type {kind}')
        return self.streams[kind][0]

    def exception(self):
        rva = self.stream(EXCEPTION_STREAM)
        thread_id, _, code, _, _, address = struct.unpack_from('<IIIIQQ', self.data, rva)
        return thread_id, code, address

    def thread_ids(self):
        rva = self.stream(THREAD_LIST_STREAM)
        (count,) = struct.unpack_from('<I', self.data, rva)
        return [struct.unpack_from('<I', self.data, rva + 4 + 48 * i)[0] for i in range(count)]

    def modules(self):
        rva = self.stream(MODULE_LIST_STREAM)
        (count,) = struct.unpack_from('<I', self.data, rva)
        modules = []
        for i in range(count):
            entry = rva + 4 + 108 * i
            base, size, _, _, name_rva = struct.unpack_from('<QIIII', self.data, entry)
            (length,) = struct.unpack_from('<I', self.data, name_rva)
            name = self.data[name_rva + 4:name_rva + 4 + length].decode('utf-16-le')
            modules.append((base, size, name))
        return modules


def split_file(content):
    """The report and the section of errordump.txt; raises when the layout is not the documented one."""
    bare_lf = [i for i, c in enumerate(content) if c == '\n' and (i == 0 or content[i - 1] != '\r')]
    bare_cr = [i for i, c in enumerate(content) if c == '\r' and content[i + 1:i + 2] != '\n']
    if bare_lf or bare_cr:
        raise ValueError(f'line ends other than CR LF at {(bare_lf + bare_cr)[:5]}')
    if not content.endswith('\r\n'):
        raise ValueError('the file does not end with CR LF')
    start = content.find('\r\n\r\nscmcrash ')
    if start < 0:
        raise ValueError('no empty line followed by the extended section')
    section = content[start + 4:]
    report = content[:start + 2]
    if not SECTION_HEADING.match(section.split('\r\n', 1)[0]):
        raise ValueError(f'the section starts with {section.splitlines()[0]!r}')
    positions = [section.find(part) for part in PARTS]
    if -1 in positions or positions != sorted(positions):
        raise ValueError('the section lacks a part or has them out of order')
    return report, section


def report_value(report, label):
    match = re.search(rf'^{label}: 0x([0-9A-Fa-f]+)', report, re.MULTILINE)
    if match is None:
        raise ValueError(f'no "{label}" in the report')
    return int(match.group(1), 16)


class Checks:
    def __init__(self, cases_dir, nm, crash_dll, host_double):
        self.cases_dir = cases_dir
        dll_base, dll_size, _ = pe_facts(crash_dll)
        fault = symbol_address(nm, crash_dll, '_CrashInstruction') - dll_base
        host_base, host_size, host_stamp = pe_facts(host_double)
        stamp = datetime.datetime.fromtimestamp(host_stamp, datetime.timezone.utc).strftime('%Y-%m-%d %H:%M:%S')
        self.dll_base = dll_base
        # Lines that a case's section must hold, each whole.
        self.lines = {
            'extended.dll_fault': [
                f'Fault address:    0x{dll_base + fault:08X}, scmcrash_crash_dll.dll+0x{fault:X}',
                # The host double's call at 0x00480000 returns to 0x00480005.
                '  0x00EFFDFC  0x00480005  scmcrash_host_double.exe+0x80005',
                f'  0x{dll_base:08X}  0x{dll_size:08X}  scmcrash_crash_dll.dll',
            ],
            'extended.private_memory': ['Fault address:    0x06000000, no module'],
            'crash.script_parsing': ['Fault address:    0x00000000, no module'],
            'crash.inexistent_opcode': ['Fault address:    0x0000FFFF, no module'],
            'crash.camera': [
                f'Fault address:    0x00571B73, scmcrash_host_double.exe+0x{0x00571B73 - host_base:X}',
                '  Executable:     scmcrash_host_double.exe',
                f'  Image size:     0x{host_size:08X}',
                f'  Time stamp:     0x{host_stamp:08X} ({stamp} UTC)',
                '  File version:   1.0.0.1',
                '  Script site:    66 FF 05 F4 47 A4 00, the original bytes: the expected build',
                f'  0x{host_base:08X}  0x{host_size:08X}  scmcrash_host_double.exe',
            ],
            'extended.other_build': [
                '  Script site:    55 8B EC 83 EC 08 90, not the original bytes: another build',
            ],
            'mend.no_host_memory': [
                '  Executable:     scmcrash_no_host_double.exe',
                '  File version:   none in the executable',
                '  Script site:    not patched: it could not be made writable at start-up, not the expected build',
            ],
            'extended.esp_unreadable': [
                '  Not scanned:    the stack at ESP could not be read',
                '  0x00E00000: could not be read',
            ],
            'extended.stack_cut': [
                '  Scanned:        0x00DFFFC0 to 0x00E00000, 0 frames; the stack beyond could not be read',
                '  0x00E00000: could not be read',
            ],
        }
        # Lines that must follow each other, as patterns.
        self.runs = {
            'extended.stack_cut': [rf'  0x00DF{a}: [0-9A-F]{{8}} [0-9A-F]{{8}} [0-9A-F]{{8}} [0-9A-F]{{8}}'
                                   for a in ('FFC0', 'FFD0', 'FFE0', 'FFF0')] + [r'  0x00E00000: could not be read'],
        }

    def check_section(self, name, section):
        lines = section.split('\r\n')
        for line in self.lines.get(name, []):
            if line not in lines:
                raise ValueError(f'no line {line!r}')
        run = self.runs.get(name)
        if run:
            starts = [i for i, line in enumerate(lines) if re.fullmatch(run[0], line)]
            if not any(all(i + k < len(lines) and re.fullmatch(p, lines[i + k]) for k, p in enumerate(run))
                       for i in starts):
                raise ValueError(f'no run of lines {run}')

    def check_dump(self, folder, name, report):
        path = os.path.join(folder, 'errordump.dmp')
        if name.startswith('nodump.'):
            if os.path.exists(path):
                raise ValueError('errordump.dmp exists though dbghelp.dll could not be loaded')
            return 'no dump'
        if not os.path.isfile(path):
            raise ValueError('no errordump.dmp')
        with open(path, 'rb') as f:
            dump = Minidump(f.read())
        thread_id, code, address = dump.exception()
        if report is not None:
            expected_code = report_value(report, 'Exception Code')
            expected_address = report_value(report, 'Exception At Address')
            if (code, address) != (expected_code, expected_address):
                raise ValueError(f'the dump holds exception 0x{code:X} at 0x{address:X}, '
                                 f'the report 0x{expected_code:X} at 0x{expected_address:X}')
        if thread_id not in dump.thread_ids():
            raise ValueError(f'the faulting thread {thread_id} is not in the thread list')
        thread_file = os.path.join(folder, 'crash-thread.txt')
        if os.path.exists(thread_file):
            with open(thread_file) as f:
                expected_thread = int(f.read())
            if thread_id != expected_thread:
                raise ValueError(f'the dump names thread {thread_id}, the crash was in {expected_thread}')
        if name == 'extended.dll_fault':
            if not any(base == self.dll_base and module.lower().endswith('\\scmcrash_crash_dll.dll')
                       for base, _, module in dump.modules()):
                raise ValueError('the crash DLL is not in the dump\'s module list')
        return f'dump {os.path.getsize(path)} bytes'

    def check_case(self, name):
        folder = os.path.join(self.cases_dir, name)
        text_path = os.path.join(folder, 'errordump.txt')
        report = None
        if os.path.isfile(text_path):
            with open(text_path, 'rb') as f:
                content = f.read().decode('latin-1')
            report, section = split_file(content)
            fault = report_value(report, 'Exception At Address')
            if f'\r\nFault address:    0x{fault:08X}, ' not in section:
                raise ValueError(f'the section\'s fault address is not the report\'s 0x{fault:08X}')
            self.check_section(name, section)
        elif name in self.lines:
            raise ValueError('no errordump.txt')
        elif not os.path.isdir(text_path):
            # No report (no crash, or a fault inside the filter before the box): no dump either.
            if os.path.exists(os.path.join(folder, 'errordump.dmp')):
                raise ValueError('errordump.dmp without a report')
            return 'no report and no dump'
        return self.check_dump(folder, name, report)

    def run(self):
        names = sorted(n for n in os.listdir(self.cases_dir) if os.path.isdir(os.path.join(self.cases_dir, n)))
        missing = sorted(set(self.lines) - set(names))
        passed = failed = 0
        for name in names + missing:
            try:
                detail = self.check_case(name)
                print(f'PASS {name} ({detail})')
                passed += 1
            except (ValueError, OSError, struct.error) as error:
                print(f'FAIL {name}: {error}')
                failed += 1
        print(f'{passed} passed, {failed} failed')
        return 0 if failed == 0 and passed > 0 else 1


if __name__ == '__main__':
    if len(sys.argv) != 5:
        print(__doc__)
        sys.exit(2)
    sys.exit(Checks(*sys.argv[1:]).run())
