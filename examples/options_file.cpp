// Options, from a file and from the program.
//
//     options_file examples/two_stages.opt
#include <cstring>

#include "chain.hpp"

static const char* file_name;

// The buffers are filled with blanks, and take no NUL.
static int XOI_CALL name_options_file(int* length, void* user, char* name, int name_size) {
    *length = static_cast<int>(std::strlen(file_name));
    if (*length > name_size) return 1;
    std::memcpy(name, file_name, *length);
    return 0;
}

// Called with 0, 1, ... until it leaves the name blank.
static int XOI_CALL give_option(const int* call_number, double* real, int* integer, int* logical, void* user,
                                char* name, int name_size) {
    if (*call_number == 0) {
        std::memcpy(name, "RTNWMA", 6);
        *real = 1e-6;
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    file_name = argv[1];
    Chain chain(20);
    XOIDEF_OPTFILE(chain.control, name_options_file);
    XOIDEF_OPTION(chain.control, give_option);
    return XOI_SOLVE(chain.control) == 0 ? 0 : 1;
}
