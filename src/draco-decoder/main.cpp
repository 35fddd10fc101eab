// The program in which the application decodes Draco streams, apart from itself.

#include <unistd.h>

#include "bridge/draco_child.hpp"

int main() { return kestrune::bridge::serve_draco_requests(STDIN_FILENO, STDOUT_FILENO); }
