#!/usr/bin/env bash
# Fails when a file outside platform/ includes a system, SDL or other third-party header: only the
# C++ standard library is included there (and the test frameworks in tests/ and bench/, zlib as the
# benchmarks' yardstick, and X11 with the calls that start a server in the tests' own X server), and every
# quoted include names a file of this tree.
set -uo pipefail
cd "$(dirname "$0")/.."

standard=" algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv chrono
  cinttypes climits clocale cmath codecvt compare complex concepts condition_variable coroutine csetjmp
  csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype deque exception
  execution filesystem format forward_list fstream functional future initializer_list iomanip ios iosfwd
  iostream istream iterator latch limits list locale map memory memory_resource mutex new numbers numeric
  optional ostream queue random ranges ratio regex scoped_allocator semaphore set shared_mutex source_location
  span sstream stack stdexcept stop_token streambuf string string_view syncstream system_error thread tuple
  type_traits typeindex typeinfo unordered_map unordered_set utility valarray variant vector version "
standard=" $(echo $standard) "
roots=(. client/src/shared/base src tests)

failures=0
while IFS= read -r line; do
  file=${line%%:*}
  rest=${line#*:}
  number=${rest%%:*}
  text=${rest#*:}
  if [[ $text =~ \#[[:space:]]*include[[:space:]]*\<([^>]+)\> ]]; then
    header=${BASH_REMATCH[1]}
    [[ $standard == *" $header "* ]] && continue
    case "$file:$header" in
      # zlib's inflate is the yardstick the decoder benchmark measures against.
      tests/*:gtest/* | tests/*:gmock/* | bench/*:benchmark/* | bench/*:zlib.h) continue ;;
      # The tests' own X server: it starts the server and reads what it shows.
      tests/platform/desktop/*:X11/* | tests/platform/desktop/*:fcntl.h | tests/platform/desktop/*:poll.h | \
      tests/platform/desktop/*:signal.h | tests/platform/desktop/*:sys/prctl.h | tests/platform/desktop/*:sys/wait.h | \
      tests/platform/desktop/*:unistd.h) continue ;;
    esac
    echo "$file:$number: <$header> is included outside platform/"
    failures=$((failures + 1))
  elif [[ $text =~ \#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
    header=${BASH_REMATCH[1]}
    found=0
    for root in "${file%/*}" "${roots[@]}"; do
      [ -f "$root/$header" ] && found=1 && break
    done
    [ $found -eq 1 ] && continue
    echo "$file:$number: \"$header\" is no file of this tree"
    failures=$((failures + 1))
  fi
done < <(grep -rnE --include='*.cpp' --include='*.h' --include='*.hpp' --include='*.cc' --include='*.c' \
           '^[[:space:]]*#[[:space:]]*include' client src tests tools bench)

if [ $failures -gt 0 ]; then
  echo "check-platform-wall: $failures include(s) break the platform wall; call the system through platform/."
  exit 1
fi
echo "check-platform-wall: only platform/ includes system headers."
