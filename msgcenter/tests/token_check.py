#!/usr/bin/env python3
"""The user's token never reaches any output of the message centre's process.

Runs the demo program (natively, or under Wine with --wine) with a token of
its own; the demo connects, checks that the service received the token and
that the pushed messages arrived. Then the token is looked for in the
process's standard output and error and in every file written while it ran
(its temporary and home folders, and the whole Wine prefix under Wine), as
ASCII and as UTF-16.
"""
import argparse
import os
import secrets
import shutil
import subprocess
import sys
import tempfile
import time


def files_written_since(root, since):
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            try:
                if os.path.isfile(path) and not os.path.islink(path) and os.path.getmtime(path) >= since:
                    yield path
            except OSError:
                pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--wine', action='store_true', help='run the Windows program under Wine')
    parser.add_argument('program')
    args = parser.parse_args()

    token = 'tk' + secrets.token_hex(16)
    needles = [token.encode(), token.encode('utf-16-le')]
    work = tempfile.mkdtemp(prefix='msgcenter-token-')
    outputs = tempfile.mkdtemp(prefix='msgcenter-token-out-')
    env = dict(os.environ)
    roots = [work]
    os.makedirs(os.path.join(work, 'tmp'))
    env['TMPDIR'] = os.path.join(work, 'tmp')
    if args.wine:
        command = ['wine', args.program, '--token', token]
        roots.append(env['WINEPREFIX'])
    else:
        command = [args.program, '--token', token]
        os.makedirs(os.path.join(work, 'home'))
        env['HOME'] = os.path.join(work, 'home')
    since = time.time() - 2
    try:
        with open(os.path.join(outputs, 'stdout'), 'wb') as out, open(os.path.join(outputs, 'stderr'), 'wb') as err:
            code = subprocess.run(command, env=env, cwd=work, stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                                  timeout=180).returncode
        with open(os.path.join(outputs, 'stdout'), 'rb') as f:
            stdout = f.read()
        with open(os.path.join(outputs, 'stderr'), 'rb') as f:
            stderr = f.read()
        failures = []
        if code != 0:
            failures.append('the demo failed (exit %d)' % code)
        if b'messages handed to the observer' not in stdout:
            failures.append('the demo did not finish its pushes')
        # The access log's connect line is still written, without the query.
        if b'WebSocket Connection' not in stderr:
            failures.append('no connect line in the access log')
        for name, data in (('standard output', stdout), ('standard error', stderr)):
            if any(n in data for n in needles):
                failures.append('the token is in the ' + name)
        checked = 0
        for root in roots:
            for path in files_written_since(root, since):
                checked += 1
                try:
                    with open(path, 'rb') as f:
                        data = f.read()
                except OSError:
                    continue
                if any(n in data for n in needles):
                    failures.append('the token is in ' + path)
        print('standard output, standard error and %d files written meanwhile checked' % checked)
        if failures:
            sys.stdout.write(stdout.decode('utf-8', 'replace'))
            sys.stdout.write(stderr.decode('utf-8', 'replace'))
            for f in failures:
                print('FAILED: ' + f)
            return 1
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)
        shutil.rmtree(outputs, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
