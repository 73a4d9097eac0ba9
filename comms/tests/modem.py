# A Hayes-style modem on the far end of a pty pair: writes every byte it
# receives to a log and answers "OK" to each "AT". It ends after 30 seconds
# without input, so a test that forgets it never leaves it running for long.
import os
import select
import sys

device, log = sys.argv[1], sys.argv[2]
fd = os.open(device, os.O_RDWR | os.O_NOCTTY)
pending = b''
with open(log, 'ab', buffering=0) as out:
    while True:
        ready, _, _ = select.select([fd], [], [], 30)
        if not ready:
            break
        data = os.read(fd, 256)
        if not data:
            break
        out.write(data)
        pending += data
        while b'AT' in pending:
            pending = pending[pending.index(b'AT') + 2:]
            os.write(fd, b'\r\nOK\r\n')
