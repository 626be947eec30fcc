/*
 * Fills a control vector with defaults and tests whether it is ready for use. The same number in
 * the first and last words marks it as initialized, and is_initialized looks at nothing else.
 */
#include "interface/control_vector.hpp"

#include <algorithm>
#include <initializer_list>

namespace xolner {

void initialize_control_vector(int* control) {
    using namespace field;
    for (const auto mark : {first_mark, last_mark}) mark.write(control, XOI_CONTROL_WORDS);

    RESLIM.write(control, 1e6);
    WORKSPACE.write(control, 0.0);
    WORKFACTOR.write(control, 1.0);
    ZERONOISE.write(control, 0.0);

    ITLIM.write(control, 1'000'000);
    MAXSUP.write(control, 500);
    EMPTYROW.write(control, 1);
    EMPTYCOL.write(control, 1);
    // These start at -1 because 0 can be a proper value, for example for BASE or NUMNLNZ.
    for (const auto setting : {NUMVAR, NUMCON, NUMNZ, NUMNLNZ, NUM2D, BASE, objective_index}) {
        setting.write(control, not_set);
    }
    for (const auto setting : {OPTDIR, objective_kind, ERRLIM, INISTAT, FVINCLIN, FVFORALL, DEBUGFV, SQUARE, DEBUG2D,
                               DISCONT, STDOUT, CLEARM, NDUAL, work_area_words, most_words_used, words_in_use}) {
        setting.write(control, 0);
    }

    // The address slots, both words of each.
    std::fill(control + READMATRIX.word - 1, control + last_mark.word - 1, 0);
}

bool is_initialized(const int* control) {
    return field::first_mark.read(control) == XOI_CONTROL_WORDS && field::last_mark.read(control) == XOI_CONTROL_WORDS;
}

// Zero nonlinear entries pass, as in a linear model, while a NUMNLNZ still at -1 fails.
bool has_sizes(const int* control) {
    return field::NUMVAR.read(control) > 0 && field::NUMCON.read(control) > 0 && field::NUMNZ.read(control) > 0 &&
           field::NUMNLNZ.read(control) >= 0;
}

}  // namespace xolner
