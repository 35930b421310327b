// Compiled into every Windows program (see CMakeLists.txt): before main,
// standard input, output and error are put in binary mode, so that pipes
// and files get exactly the bytes they get on POSIX systems. The C library
// starts them in text mode, which writes LF as CR LF, reads CR LF as LF and
// stops reading at Ctrl-Z.
#include <fcntl.h>
#include <io.h>
#include <stdio.h>

namespace {

struct BinaryStandardStreams {
  BinaryStandardStreams() {
    ::_setmode(::_fileno(stdin), _O_BINARY);
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
  }
};

const BinaryStandardStreams binaryStandardStreams;

}  // namespace
