#!/usr/bin/env bash
# Every "Held by" in a comment of our sources must name test files that
# exist. Comment lines are joined first, so a name may run onto the next
# line; the names end at the first full stop that ends a sentence.
# Usage: scripts/check-held-by.sh [FILE...]   (default: every tracked .h and .cpp)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
if [ $# -eq 0 ]; then
  mapfile -t files < <(git ls-files '*.h' '*.cpp' 2>/dev/null || find . -name '*.h' -o -name '*.cpp' | grep -v '^./build/')
else
  files=("$@")
fi
perl -e '
  my $bad = 0;
  for my $file (@ARGV) {
    open my $fh, "<", $file or die "$file: $!\n";
    my @lines = <$fh>;
    close $fh;
    # One text per run of comment lines, with each line number marked in it.
    my $text = "";
    for my $i (0 .. $#lines) {
      if ($lines[$i] =~ m{^\s*//\s?(.*)$}) { $text .= "\x01" . ($i + 1) . "\x02$1 "; } else { $text .= "\n"; }
    }
    while ($text =~ /Held\s+by\b([^\n]*)/g) {
      my $rest = $1;
      my $start = substr($text, 0, $-[0]);
      my ($line) = $start =~ /.*\x01(\d+)\x02/s;
      $rest =~ s/\x01\d+\x02//g;
      $rest =~ s/\.(\s|$).*//s;
      my @names = $rest =~ m{(tests/[\w/.\-]+\.\w+)}g;
      if (!@names) { print "$file:$line: \"Held by\" names no test file:$rest\n"; $bad = 1; }
      for my $name (@names) {
        next if -f $name;
        print "$file:$line: \"Held by\" names $name, which does not exist\n";
        $bad = 1;
      }
    }
  }
  exit $bad;
' "${files[@]}"
