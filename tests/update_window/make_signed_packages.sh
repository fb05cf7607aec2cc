#!/usr/bin/env bash
# Makes the installer fixtures of the update tests from the fake installer:
#   unsigned.exe   the program as built
#   signed.exe     signed with a certificate made here ("Velmora Test Signer")
#   tampered.exe   signed.exe with one byte of its code changed afterwards
#   other.exe      signed with a second certificate ("Someone Else")
#   signer.txt     the first certificate's subject common name
#   thumbprint.txt its SHA-1 thumbprint (hexadecimal)
# Usage: make_signed_packages.sh <fake installer> <output folder>
set -euo pipefail
# quiet <command...>: runs a tool whose progress output is noise (openssl's key dots,
# osslsigncode's "Succeeded"), and prints all it said when it fails.
quiet() {
  local said
  if ! said=$("$@" 2>&1); then
    printf '%s\n' "$said" >&2
    echo "make_signed_packages.sh: failed: $*" >&2
    return 1
  fi
}
program="$1"
out="$2"
rm -rf "$out"
mkdir -p "$out"
cd "$out"
for who in signer:"Velmora Test Signer" other:"Someone Else"; do
  name="${who%%:*}"
  cn="${who#*:}"
  quiet openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days 30 -subj "/CN=$cn/O=Velmora Tests" \
    -keyout "$name.key" -out "$name.crt"
done
cp "$program" unsigned.exe
quiet osslsigncode sign -certs signer.crt -key signer.key -h sha256 -in unsigned.exe -out signed.exe
quiet osslsigncode sign -certs other.crt -key other.key -h sha256 -in unsigned.exe -out other.exe
cp signed.exe tampered.exe
# One byte of the code section (well inside the file, before the signature) flipped.
size=$(stat -c %s unsigned.exe)
offset=$((size / 3))
byte=$(od -An -tu1 -j "$offset" -N1 tampered.exe | tr -d ' ')
printf "$(printf '\\%03o' $(( (byte + 1) % 256 )))" | dd of=tampered.exe bs=1 seek="$offset" conv=notrunc status=none
printf '%s' "Velmora Test Signer" > signer.txt
openssl x509 -in signer.crt -noout -fingerprint -sha1 | sed 's/.*=//; s/://g' | tr -d '\n' > thumbprint.txt
quiet osslsigncode verify -in signed.exe -CAfile signer.crt || { echo "signed.exe does not verify" >&2; exit 1; }
if osslsigncode verify -in tampered.exe -CAfile signer.crt >/dev/null 2>&1; then
  echo "tampered.exe still verifies" >&2
  exit 1
fi
echo "installer fixtures in $out"
