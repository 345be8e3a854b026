#!/usr/bin/env python3
"""Writes the expectations of an old-style scenario (FILE.kws with a whole FILE.out) into the
script, after the command that printed each line.

Usage: scripts/scenario_expect.py build/kinwell tests/scenarios/NAME.kws > NAME.new.kws

Every line that is not a log line becomes "#>" (or "#|" when it follows the previous one
directly); an error line gets "@" for its line number. Log lines ("[info] ...") become "#?":
the runner refuses those, so each must be decided by hand: "#>" when the case is about it,
deleted otherwise (those of log-match are kept). A query command that printed nothing gets
"#- .*", and so does the end. A log line naming a script line keeps the old number: the
expectations inserted above move that line, so update it.
The output is first checked against FILE.out, so no line is attributed to the wrong command.
"""
import os
import re
import subprocess
import sys
import tempfile

QUERIES = ('sounds', 'analytics', 'notifications', 'log-match', 'achievements', 'cloud', 'tree',
           'prefs')
MARK = re.compile(r'__scenario_mark_(\d+) absent')


def read_lines(path):
    with open(path, encoding='utf-8', errors='surrogateescape') as f:
        lines = f.read().split('\n')
    return lines[:-1] if lines and lines[-1] == '' else lines


def is_command(line):
    s = line.strip()
    return s != '' and not s.startswith('#')


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    kinwell, kws = sys.argv[1], sys.argv[2]
    src = read_lines(kws)
    # A harmless read after every command marks where its output ends.
    marked, original_line = [], {}
    for i, line in enumerate(src, 1):
        marked.append(line)
        original_line[len(marked)] = i
        if is_command(line):
            marked.append(f'pref __scenario_mark_{i}')
    with tempfile.TemporaryDirectory() as tmp:
        script = os.path.join(tmp, 'marked.kws')
        with open(script, 'w', encoding='utf-8', errors='surrogateescape') as f:
            f.write('\n'.join(marked) + '\n')
        run = subprocess.run([kinwell, 'script', '--data', os.path.join(tmp, 'data'), '--seed', '1',
                              script], capture_output=True, text=True, encoding='utf-8',
                             errors='surrogateescape')
    renumber = lambda m: m.group(1) + str(original_line[int(m.group(2))])
    printed, whole, current = {}, [], []
    for line in run.stdout.split('\n')[:-1]:
        if m := MARK.fullmatch(line):
            printed[int(m.group(1))] = current
            current = []
            continue
        line = re.sub(r'^(error: )(\d+)', renumber, line)
        line = re.sub(r'(script line )(\d+)', renumber, line)
        current.append(line)
        whole.append(line)
    golden = kws[:-4] + '.out'
    if os.path.exists(golden) and whole != read_lines(golden):
        sys.exit(f'{kws}: the marked run does not print {golden}; convert this one by hand')

    out, previous_named = [], False
    for i, line in enumerate(src, 1):
        out.append(line)
        if not is_command(line):
            continue
        lines = printed.get(i, [])
        if not lines and line.split()[0] in QUERIES:
            out.append('#- .*')
        for text in lines:
            if text.startswith('['):
                # log-match prints only the log lines the case asked for.
                out.append(('#> ' if line.split()[0] == 'log-match' else '#? ') + text)
                previous_named = False
                continue
            text = re.sub(r'^error: \d+: ', 'error: @: ', text)
            out.append(('#|' if previous_named else '#>') + (' ' + text if text else ''))
            previous_named = True
    out.append('#- .*')
    sys.stdout.buffer.write(('\n'.join(out) + '\n').encode('utf-8', 'surrogateescape'))


if __name__ == '__main__':
    main()
