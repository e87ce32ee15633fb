#!/usr/bin/env bash
# Every --format of the picker on names that hold what JSON must escape (quotes, backslashes,
# control characters, DEL) and what it need not (letters beyond ASCII and the BMP, C1 controls,
# U+2028, U+2029): each JSON line is parsed by python3's json module and its fields are the
# other formats' lines; the names come out in UTF-8 whatever the code page, the typed ones too,
# and write every control and line separator by its code point, never raw.
set -eu
picker=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_STATE_HOME=$work/state
fail() { echo "FAIL: $*" >&2; exit 1; }
python3 - "$work/formats.ldif" <<'PY'
import base64, sys
# (cn, entryUUID): every one is found by its displayName "fmt"
names = [
    ('Quote "Q"', '00000000-0000-4000-8000-000000000001'),
    ('Back\\slash', '00000000-0000-4000-8000-000000000002'),
    ('Zo\u00eb \u00c4rger', '00000000-0000-4000-8000-000000000003'),
    ('\u55b6\u696d \U0001D11E', '00000000-0000-4000-8000-000000000004'),
    ('Tab\tand\x01ctl\x1f', '00000000-0000-4000-8000-000000000005'),
    ('Del\x7fx', '00000000-0000-4000-8000-000000000006'),
    ('Line\u2028Sep/', '00000000-0000-4000-8000-000000000007'),
    ('C1\x85x\x9fy', '00000000-0000-4000-8000-000000000008'),
    ('Para\u2029x', '00000000-0000-4000-8000-000000000009'),
]
def b64(s):
    return base64.b64encode(s.encode()).decode()
def dnvalue(v):
    return ''.join('\\' + c if c in ',+"\\<>;=' else c for c in v)
out = ['version: 1', '', 'dn: o=Test', 'objectClass: organization', 'o: Test', '',
       'dn: ou=Formats,o=Test', 'objectClass: organizationalUnit', 'ou: Formats', '']
for cn, uuid in names:
    out += ['dn:: ' + b64('cn=%s,ou=Formats,o=Test' % dnvalue(cn)), 'objectClass: inetOrgPerson',
            'cn:: ' + b64(cn), 'sn: fmt', 'displayName: fmt', 'entryUUID: ' + uuid, '']
open(sys.argv[1], 'w').write('\n'.join(out))
PY
for page in 65001 1252; do
    for format in json name typed dn uuid; do
        env -u DISPLAY "$picker" --ldif "$work/formats.ldif" --context Formats.Test --find fmt \
            --format $format --codepage $page >"$work/$format.$page" 2>"$work/err" ||
            fail "--format $format --codepage $page: status $?: $(cat "$work/err")"
    done
done
python3 - "$work" <<'PY' || fail "the formats disagree"
import json, os, sys
work = sys.argv[1]
def lines(name):
    with open(os.path.join(work, name), 'rb') as f:
        data = f.read().decode('utf-8')  # strict: every format is UTF-8
    assert data.endswith('\n'), name
    return data[:-1].split('\n')
# uuid: the object's DN where it holds no control character (a DN writes one escaped), its
# leaf's name, and whether 1252 shows the name (it shows '?' for what it lacks)
want = {
    '00000000-0000-4000-8000-000000000001': ('cn=Quote \\"Q\\",ou=Formats,o=Test', 'Quote "Q"', True),
    '00000000-0000-4000-8000-000000000002': ('cn=Back\\\\slash,ou=Formats,o=Test', 'Back\\\\slash',
                                             True),
    '00000000-0000-4000-8000-000000000003': ('cn=Zo\u00eb \u00c4rger,ou=Formats,o=Test',
                                             'Zo\u00eb \u00c4rger', True),
    '00000000-0000-4000-8000-000000000004': ('cn=\u55b6\u696d \U0001D11E,ou=Formats,o=Test',
                                             '\u55b6\u696d \U0001D11E', False),
    '00000000-0000-4000-8000-000000000005': (None, 'Tab\\u{0009}and\\u{0001}ctl\\u{001F}', True),
    '00000000-0000-4000-8000-000000000006': (None, 'Del\\u{007F}x', True),
    '00000000-0000-4000-8000-000000000007': ('cn=Line\u2028Sep/,ou=Formats,o=Test',
                                             'Line\\u{2028}Sep/', True),
    '00000000-0000-4000-8000-000000000008': (None, 'C1\\u{0085}x\\u{009F}y', True),
    '00000000-0000-4000-8000-000000000009': (None, 'Para\\u{2029}x', True),
}
raw = set(map(chr, [*range(0x20), *range(0x7f, 0xa0), 0x2028, 0x2029]))
for page in ('65001', '1252'):
    objects = [json.loads(l) for l in lines('json.' + page)]
    assert sorted(o['uuid'] for o in objects) == sorted(want), objects
    by = {f: lines(f + '.' + page) for f in ('name', 'typed', 'dn', 'uuid')}
    for o in objects:
        assert set(o) == {'name', 'typed', 'dn', 'uuid', 'class'}, o
        assert o['class'] == 'User', o
        i = by['uuid'].index(o['uuid'])
        assert o['dn'] == by['dn'][i], (o, by['dn'][i])
        dn, leaf, in1252 = want[o['uuid']]
        assert o['dn'] == dn or dn is None, (page, o['dn'], dn)
        assert all(' ' <= c != '\x7f' for c in o['dn']), o['dn']
        for line in by['name'][i], by['typed'][i]:
            assert not raw & set(line), (page, line)
        if leaf is None or page == '1252' and not in1252:
            continue
        assert o['name'] == by['name'][i] == leaf + '.Formats.Test', (page, o, by['name'][i])
        assert o['typed'] == by['typed'][i] == 'CN=' + leaf + '.OU=Formats.O=Test', (page, o)
PY
echo "every format prints what the others do, in UTF-8"
