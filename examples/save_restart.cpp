// Saves an unfinished solve, and finishes it in another. The two could as well be different processes.
#include <cstring>
#include <fstream>

#include "chain.hpp"

static const char options_file[] = "chain.opt", save_file[] = "chain.sav";

template <const char* file>
static int XOI_CALL name_file(int* length, void* user, char* name, int name_size) {
    *length = static_cast<int>(std::strlen(file));
    std::memcpy(name, file, *length);
    return 0;
}

// The file holds the solver's state, but not what FDEval computes. A record of our own shows that the model is the
// same.
static int XOI_CALL save(const int* unit, void* user) {
    const int size = sizeof(int);
    return XOI_WRITE_RECORD(unit, &Chain::of(user).links, &size);
}

static int XOI_CALL restore(const int* unit, void* user) {
    const int capacity = sizeof(int);
    int links = 0, size = 0;
    return XOI_READ_RECORD(unit, &links, &capacity, &size) == 0 && links == Chain::of(user).links ? 0 : 1;
}

static bool solve(const char* program) {
    std::ofstream(options_file) << program;
    Chain chain(20);
    XOIDEF_OPTFILE(chain.control, name_file<options_file>);
    XOIDEF_SRFILE(chain.control, name_file<save_file>);
    XOIDEF_SAVE(chain.control, save);
    XOIDEF_RESTORE(chain.control, restore);
    return XOI_SOLVE(chain.control) == 0;
}

int main() {
    // RESTART brings the saved options back, but the limits are those of the solve that restarts: here the control
    // vector's, so the second solve goes on to the optimum.
    const bool solved =
        solve("LFITER = 10\nINPUT\nOPTIMIZE\nSAVE\nOUTPUT\nEXIT\n") && solve("RESTART\nOPTIMIZE\nOUTPUT\nEXIT\n");
    std::remove(options_file);
    std::remove(save_file);
    return solved ? 0 : 1;
}
