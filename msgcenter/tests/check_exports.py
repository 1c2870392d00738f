#!/usr/bin/env python3
"""vr365msgcenter.dll exports what the host calls, as the host names it: the
three registry functions by plain name and CSioManager whole; nothing of its
inner parts (the socket.io client, protobuf).

    check_exports.py OBJDUMP DLL
"""
import re
import subprocess
import sys

PLAIN = ['vrMsgSetObserver', 'vrMsgRemoveObserver', 'gGetMsgSubject']
MANAGER = ['SetSioParam', 'BindEvnet', 'ConnSioServer', 'CloseConn', 'GetSocketIPAndPort', 'SetLogoutParam',
           'ResetLogoutParam', 'GetLogouMsgType', 'GetLogouMsgTips', 'OnConnected', 'OnReConnect', 'OnClosed',
           'OnFailed', 'OnConnRet', 'OnSingleMsgRet', 'OnRoomMsgRet', 'ParseSocketAddr', 'InitSocketIOAddr',
           'InitMacAddr', 'IsPublicServerMode', 'GetRegion', 'CombinePath']


def main():
    objdump, dll = sys.argv[1:3]
    text = subprocess.run([objdump, '-p', dll], check=True, capture_output=True, text=True).stdout
    table = text[text.index('[Ordinal/Name Pointer] Table'):]
    names = set(re.findall(r'^\s*\[\s*\d+\]\s+(\S+)$', table, re.M))
    missing = [n for n in PLAIN if n not in names]
    for member in MANAGER:
        if not any(n.startswith('_ZN11CSioManager%d%s' % (len(member), member)) for n in names):
            missing.append('CSioManager::' + member)
    for special, what in (('C1Ev', 'constructor'), ('D1Ev', 'destructor')):
        if '_ZN11CSioManager' + special not in names:
            missing.append('CSioManager ' + what)
    inner = sorted(n for n in names if re.match(r'_ZN?K?(3sio|6google)', n))
    for m in missing:
        print('not exported: ' + m)
    for n in inner:
        print('exported but inner: ' + n)
    print('%d exports checked' % len(names))
    return 1 if missing or inner else 0


if __name__ == '__main__':
    sys.exit(main())
