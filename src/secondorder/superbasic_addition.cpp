#include "secondorder/superbasic_addition.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "basis/column_norms.hpp"
#include "basis/degeneracy.hpp"
#include "basis/free_list.hpp"
#include "basis/optimality_test.hpp"
#include "core/vector_printers.hpp"
#include "core/vector_stack.hpp"
#include "messages/line_store.hpp"
#include "model/model_vectors.hpp"
#include "model/variables.hpp"
#include "record/arithmetic.hpp"
#include "secondorder/reduced_hessian.hpp"
#include "secondorder/reduced_hessian_tools.hpp"
#include "secondorder/second_order_column.hpp"
#include "secondorder/superbasic_direction.hpp"
#include "secondorder/superbasic_removal.hpp"

namespace xolner {
namespace {

constexpr int max_candidates = 500;
constexpr int diagonal_from_mean = 0;  // LMNDIA; with 1 a new diagonal is the smallest that the factor has

/// An entry of the free list, with the measure of its promise.
struct Candidate {
    int position;
    double measure;
};

/// A short list that counts from 1. The r-th entry of a list of additions never stands before position LKNSUP + r,
/// which is why they can be swapped into the superbasic set one by one without disturbing each other.
class Candidate_List {
public:
    int size() const { return static_cast<int>(entries_.size()); }
    Candidate& operator()(int number) { return entries_[number - 1]; }
    auto begin() { return entries_.begin(); }
    auto end() { return entries_.end(); }

    void append(Candidate candidate) { entries_.push_back(candidate); }
    /// The last entry takes the place of the one removed.
    void remove(int number) {
        (*this)(number) = entries_.back();
        entries_.pop_back();
    }

    // The number of the entry with the smallest or the largest measure; of equal ones, the first.
    int weakest() { return 1 + static_cast<int>(std::min_element(begin(), end(), is_weaker) - begin()); }
    int strongest() { return 1 + static_cast<int>(std::max_element(begin(), end(), is_weaker) - begin()); }

private:
    static bool is_weaker(const Candidate& a, const Candidate& b) { return a.measure < b.measure; }

    std::vector<Candidate> entries_;
};

/// A reduced gradient of this size, per unit of movement of all variables, and damped for each time that the variable
/// has been made superbasic before.
inline double measure_of(const Xolner_Model_Information& XMI, int variable, double gradient_size) {
    return gradient_size / std::sqrt(XMI.ANRM(variable)) * XMI.CFNV(XMI.CFNB(variable) + 1);
}

/// The first position of the free list from `first` on, up to LKNNFX + 1, whose feasible rate of descent exceeds
/// `level`.
int next_descent(const Xolner_Model_Information& XMI, int first, double level) {
    const View<const double> gradients = XMI.RGRA;
    const View<const int> list = XMI.RGFR;
    const View<const double> lower = XMI.XMIN;
    const View<const double> value = XMI.XSOL;
    const View<const double> upper = XMI.XMAX;
    // The vectors are read through views: the loop runs over every nonbasic variable at each pricing.
    int k = first;
    for (const int last = XMI.LKNNFX; k <= last; ++k) {
        const int j = list(k);
        if (descent_rate(gradients(k), value(j), lower(j), upper(j)) > level) break;
    }
    return k;
}

int candidate_slots(const Xolner_Model_Information& XMI) {
    if (XMI.Linear_Model || XMI.LSDEGI) return 1;
    if (XMI.LFMXNS > 0) return std::min(XMI.LFMXNS, max_candidates);
    if (XMI.LMSMOD == Mode::sqp) {
        return project(to_integer(std::sqrt(2.0 * std::max(XMI.LJNDGF, 0))), 10, max_candidates);
    }
    return std::min(50, to_integer(std::sqrt(XMI.LJNSTR) + 0.5));
}

void trace_candidate(Xolner_Model_Information& XMI, Candidate candidate, const char* action, int number) {
    const int variable = XMI.RGFR(candidate.position);
    to_document(XMI, Spacing::line, " Nonbasic", I(6, candidate.position), " (=column", I(6, variable), action,
                I(5, number), " Cfnb=", I(3, XMI.CFNB(variable)));
    to_document(XMI, Spacing::line, " Rgra=", E(18, 10, XMI.RGRA(candidate.position)),
                "   Rgra/Anrm=", E(18, 10, candidate.measure));
}

/// The strongest nonbasic variables whose measure exceeds `level`.
Candidate_List find_candidates(Xolner_Model_Information& XMI, double level) {
    const int slots = candidate_slots(XMI);
    Candidate_List list;
    int weakest = 1;
    int norms_computed = 0;
    for (int k = next_descent(XMI, XMI.LKNSUP + 1, level); k <= XMI.LKNNFX; k = next_descent(XMI, k + 1, level)) {
        const double gain = feasible_descent_rate(XMI, k);
        const int variable = XMI.RGFR(k);
        Candidate candidate{k, measure_of(XMI, variable, gain)};
        // A norm costs a solve, so it is computed only for a variable that passes without it.
        if (candidate.measure > level && !is_known_norm(XMI.ANRM(variable))) {
            XMI.ANRM(variable) = Xoancp(XMI, variable, /*work_is_clear=*/norms_computed > 0);
            ++norms_computed;
            candidate.measure = measure_of(XMI, variable, gain);
        }
        if (!(candidate.measure > level)) continue;

        if (list.size() < slots) {
            list.append(candidate);
            if (XMI.LORHES > 0) trace_candidate(XMI, candidate, ") added as candidate", list.size());
            if (candidate.measure < list(weakest).measure) weakest = list.size();
        } else if (candidate.measure > list(weakest).measure) {
            list(weakest) = candidate;
            if (XMI.LORHES > 0) trace_candidate(XMI, candidate, ") replaces candidate", weakest);
            weakest = list.weakest();
            level = list(weakest).measure;
            if (XMI.LORHES > 0) {
                to_document(XMI, Spacing::line, " Critical level changed to", E(18, 10, level), " from superbasic",
                            I(4, weakest));
            }
        }
    }
    if (XMI.LSANRM && XMI.LOANRM > 0) to_document(XMI, Spacing::line, "Xosusl: Xoancp calls:", norms_computed);
    return list;
}

/// Removes the candidates that are much weaker than the best.
void apply_cut_off(Xolner_Model_Information& XMI, Candidate_List& list) {
    const bool tracing = XMI.LORHES > 0;
    const int found = list.size();
    const double cut_off = XMI.RTSFC1 * list(list.strongest()).measure;
    if (tracing) to_document(XMI, Spacing::line, " Cut off level set to", E(18, 10, cut_off));
    for (int number = found; number >= 1; --number) {
        const auto [position, measure] = list(number);
        if (measure >= cut_off) {
            if (tracing) {
                to_document(XMI, Spacing::line, "Candidate", I(3, number), " (column", I(7, XMI.RGFR(position)),
                            ") selected. Rgra/Anrm=", E(18, 10, measure));
            }
        } else {
            if (tracing) {
                to_document(XMI, Spacing::line, "Candidate", number, " (column", XMI.RGFR(position),
                            ") rejected: Reduced gradient too small");
            }
            list.remove(number);
        }
    }
    if (tracing) {
        to_document(XMI, Spacing::line, "Initially selected   =", found, " and finally selected=", list.size());
    }
}

/// Up to `count` of the weakest superbasics whose measure lies below `level`.
Candidate_List find_weak_superbasics(const Xolner_Model_Information& XMI, int count, double level) {
    Candidate_List list;
    int strongest = 0;
    for (int k = 1; k <= XMI.LKNSUP; ++k) {
        const int variable = XMI.RGFR(k);
        // A fixed variable would leave the free list, and so move a candidate whose position has been recorded.
        if (is_fixed(XMI, variable)) continue;
        const Candidate candidate{k, measure_of(XMI, variable, std::abs(XMI.RGRA(k)))};
        if (!(candidate.measure < level)) continue;

        if (list.size() < count) {
            list.append(candidate);
        } else {
            list(strongest) = candidate;
        }
        if (list.size() == count) {
            strongest = list.strongest();
            level = list(strongest).measure;
        }
    }
    return list;
}

/// Keeps the set within LFNSUP: drops superbasics that are clearly weaker than the additions, and then gives up the
/// weakest additions. Returns whether a superbasic was dropped.
bool make_room(Xolner_Model_Information& XMI, Candidate_List& additions) {
    const int excess = XMI.LKNSUP + additions.size() - XMI.LFNSUP;
    const double weakest_addition = additions(additions.weakest()).measure;
    const double level = std::max(0.5 * weakest_addition, std::sqrt(weakest_addition * XMI.RTREDI));
    if (XMI.LORHES > 0) {
        to_document(XMI, Spacing::line, "Too many superbasics.", excess,
                    " must be dropped. Initial drop level=", level);
    }

    Candidate_List drops = find_weak_superbasics(XMI, excess, level);
    // From the back, so that the positions still to be dropped stay valid.
    std::sort(drops.begin(), drops.end(), [](Candidate a, Candidate b) { return a.position > b.position; });
    for (const auto [position, measure] : drops) {
        XMI.RVDRSQ -= square(XMI.DIR(position));
        XMI.RVDRS2 -= square(XMI.RGRA(position));
        XMI.RVSLOP -= XMI.DIR(position) * XMI.RGRA(position);
        const int new_position = Xodlcl(XMI, position);
        if (XMI.LORHES > 0) {
            to_document(XMI, Spacing::line, "Xodlcl: delete superbasic", I(5, new_position), " (=column",
                        I(6, XMI.RGFR(new_position)), ") with Rgra/Anrm=", E(18, 10, measure));
        }
    }
    const bool dropped = drops.size() > 0;
    if (dropped) XMI.LKNICR = std::max(0, XMI.LKNICR - 1);

    while (XMI.LKNSUP + additions.size() > XMI.LFNSUP && additions.size() > 0) {
        const int number = additions.weakest();
        if (XMI.LORHES > 0) {
            to_document(XMI, Spacing::line, "Add candidate", number, " with scaled reduced gradient",
                        additions(number).measure, " is not added.");
        }
        additions.remove(number);
    }
    return dropped;
}

void give_up_factor(Xolner_Model_Information& XMI) {
    if (XMI.Use_2DLagr || XMI.Use_2DDir) {
        if (XMI.LORHES > 0) {
            to_document(XMI, Spacing::line, "LKNSUP exceeds LFNSUP. Continue without a Reduced Hessian");
        }
        XMI.LSNOHS = true;
    } else {
        if (XMI.LORHES > 0) to_document(XMI, Spacing::line, "LKNSUP exceeds LFNSUP. Continue with steepest descend");
        XMI.LMSMOD = Mode::steepest_descent;
    }
}

/// Makes RHES long enough for a factor of this dimension, or clears LSSPAC.
void reserve_factor(Xolner_Model_Information& XMI, int dimension) {
    const std::int64_t size = packed_size(dimension);
    if (XMI.RHES.length() < size) {
        Xorcha(XMI, XMI.RHES, size - XMI.RHES.length());
        Xorupd(XMI);
        if (!XMI.LSSPAC) return;
    }
    XMI.LKRHLN = static_cast<int>(size);
}

/// The curvature to assume for a new superbasic whose column has norm 1.
double diagonal_scale(Xolner_Model_Information& XMI) {
    if (XMI.LSNOHS || is_first_order(XMI.LMSMOD)) {
        XMI.RVHSSM = XMI.RVHSGM = XMI.RVHSSC = 1.0;
    }
    const double scale = XMI.LMNDIA == diagonal_from_mean ? XMI.RVHSGM : XMI.RVHSSM;
    if (XMI.LORHES > 0) to_document(XMI, Spacing::line, "Adding new diagonal=", std::sqrt(scale), ", squared=", scale);
    return scale;
}

/// Makes the variable at `position` the last superbasic, and extends the direction and the factor for it.
void add_superbasic(Xolner_Model_Information& XMI, int position, double scale) {
    const int last = ++XMI.LKNSUP;
    swap_free_entries(XMI, position, last);
    const int variable = XMI.RGFR(last);
    ++XMI.CFNB(variable);
    XMI.LKCFNM = std::max(XMI.LKCFNM, XMI.CFNB(variable));

    const double gradient = XMI.RGRA(last);
    const double norm = std::sqrt(XMI.ANRM(variable));
    const double curvature = scale * norm;
    const double component = -gradient / curvature;
    XMI.DIR(last) = component;
    XMI.RVDIRM = std::max(XMI.RVDIRM, std::abs(component));
    XMI.RVRGRM = std::max(XMI.RVRGRM, std::abs(gradient));
    XMI.RVRGWM = std::max(XMI.RVRGWM, std::abs(gradient) / norm);
    XMI.RVDRSQ += square(component);
    XMI.RVDRS2 += square(gradient);
    XMI.RVSLOP += component * gradient;

    if (has_hessian_factor(XMI)) {
        if (XMI.LS2NDI && XMI.Use_2DDir) {
            Xo2nd(XMI, curvature);
        } else {
            set_diagonal_column(XMI, last, curvature);
            XMI.LKRHLN = packed_index(last, last);
        }
    }
    if (XMI.LSDEGI) Xotsdg(XMI, variable, /*lookup=*/true, /*exact=*/true);
}

/// Keeps a damping factor in CFNV for every count in CFNB, or clears LSSPAC.
void extend_damping_factors(Xolner_Model_Information& XMI) {
    const int missing = XMI.LKCFNM + 1 - XMI.CFNV.length();
    if (missing < 0) return;
    Xorcha(XMI, XMI.CFNV, std::min(50, missing));
    Xorupd(XMI);
    if (XMI.LSSPAC) Xocfnv(XMI);
}

void trace_enlarged_set(Xolner_Model_Information& XMI) {
    to_document(XMI, Spacing::line, " Max Dir=", X(1), E(18, 10, XMI.RVDIRM));
    to_document(XMI, Spacing::line, " Max Rgra=", X(1), E(18, 10, XMI.RVRGRM));
    to_document(XMI, Spacing::line, " Max Rgra/Anrm=", X(1), E(18, 10, XMI.RVRGWM));
    to_document(XMI, Spacing::line, " Slope=", X(1), E(18, 10, XMI.RVSLOP));
    if (XMI.LORHES > 2) {
        Xopsjl(XMI, XMI.RGFR, XMI.LKNSUP);
        Xopsrl(XMI, XMI.RGRA, XMI.LKNSUP);
    }
    if (XMI.LORHES > 3) Print_Rhes(XMI);
}

void add_superbasics(Xolner_Model_Information& XMI, Candidate_List& additions) {
    if (XMI.LKNSUP > XMI.LFNSUP) give_up_factor(XMI);
    XMI.LSSAME = false;
    if (has_hessian_factor(XMI)) {
        reserve_factor(XMI, XMI.LKNSUP + additions.size());
        if (!XMI.LSSPAC) return;
    }
    const double scale = diagonal_scale(XMI);
    if (additions.size() == 0) return;

    for (const Candidate& candidate : additions) {
        add_superbasic(XMI, candidate.position, scale);
        if (XMI.failed()) return;
    }
    extend_damping_factors(XMI);
    if (!XMI.LSSPAC) return;

    if (XMI.LS2NDI && has_hessian_factor(XMI)) {
        to_document(XMI, Spacing::line, "Calling Xosudi an extra time.");
        Xosudi(XMI);
        XMI.LJRAGE += (additions.size() + 1) / 2;
    }
    if (XMI.LORHES > 0) trace_enlarged_set(XMI);
}

/// Adds the best of the nonbasic variables whose measure exceeds `Rlevel`. Returns whether superbasics were dropped to
/// make room for them.
bool Xosusl(Xolner_Model_Information& XMI, double Rlevel) {
    if (XMI.LORHES > 0) to_document(XMI, Spacing::line, " Before calling Xosusl with Rlevel=", E(20, 8, Rlevel));
    Candidate_List additions = find_candidates(XMI, Rlevel);
    if (additions.size() == 0) return false;
    apply_cut_off(XMI, additions);

    const bool is_full = XMI.No_Second_Derivatives && XMI.LKNSUP + additions.size() > XMI.LFNSUP;
    const bool dropped = is_full && make_room(XMI, additions);
    if (additions.size() > 0 || XMI.LKNSUP > XMI.LFNSUP) add_superbasics(XMI, additions);
    return dropped;
}

void reset_level(Xolner_Model_Information& XMI) {
    XMI.RVSUPL = XMI.RVSUPN = XMI.RTSFC2 * std::max(XMI.RTREDI, XMI.RVRGRM);
}

/// The level in force still fits the size of the reduced gradient: add when the subspace is nearly exhausted.
void add_at_current_level(Xolner_Model_Information& XMI) {
    const bool nearly_optimal = Xoptml(XMI).Optim2;
    const bool bad_searches = XMI.LKONEB > XMI.LFONEB;
    const bool stalled = XMI.LKNICR >= XMI.LFNICR - 2;
    if (nearly_optimal || bad_searches || stalled) {
        if (XMI.LORHES > 0) {
            to_document(XMI, Spacing::line, " In Xosuad: Optim2=", L(2, nearly_optimal),
                        " LKONEB>LFONEB=", L(2, bad_searches), " LKNICR large=", L(2, stalled));
        }
        XMI.LSSBDR = Xosusl(XMI, XMI.RTREDI);
        reset_level(XMI);
    } else if (XMI.RVRGRM >= XMI.RVSUPL) {
        if (XMI.LORHES > 0) to_document(XMI, Spacing::line, " In Xosuad: Skipping. RVRGRM greater than RVSUPL");
    } else {
        XMI.RVSUPN = XMI.RVSUPL;
        XMI.RVSUPL = std::max(XMI.RTSFC2 * XMI.RVSUPL, std::sqrt(0.5 * XMI.RTREDI * XMI.RVSUPL));
        XMI.LSSBDR = Xosusl(XMI, XMI.RVSUPL);
        XMI.RVSUPL = std::min(XMI.RVSUPL, std::max(XMI.RTSFC2 * XMI.RVRGRM, XMI.RTSFC3 * XMI.RVSUPL));
    }
}

}  // namespace

void Xosuad(Xolner_Model_Information& XMI) {
    XMI.LKNSDR = XMI.LKNSUP;
    if (XMI.LORHES > 0) {
        to_document(XMI, Spacing::line, " In Xosuad: Initial LKNSUP=", I(5, XMI.LKNSUP),
                    " RVRGRM=", E(15, 8, XMI.RVRGRM));
        to_document(XMI, Spacing::line, X(1), "RVSUPL=", E(15, 8, XMI.RVSUPL));
    }
    // Near the optimum a falling gradient is progress, even when the objective no longer shows it.
    if (!XMI.LSTGRN && XMI.LSONDS && XMI.RVRGRM <= 0.8 * XMI.RVRGRF) {
        XMI.LKNICR = std::max(0, XMI.LKNICR - 2);
        if (XMI.LORHES > 0) {
            to_document(XMI, Spacing::line, "Good reduction in Gradient => LKNICR reduced to", XMI.LKNICR);
        }
    }

    const bool has_nonbasics = XMI.LKNSUP != XMI.LKNNFX;
    const bool level_fits = XMI.RVRGRM > 0.1 * XMI.RVRGRF && !XMI.LSSBDR && XMI.LKNSUP > 0 && XMI.LJSBPH == XMI.LJPHAS;
    if (!level_fits) {
        XMI.LSSBDR = has_nonbasics && Xosusl(XMI, XMI.RTSFC1 * std::max(XMI.RTREDI, XMI.RVRGRM));
        reset_level(XMI);
        XMI.LJSBPH = XMI.LJPHAS;
    } else if (has_nonbasics) {
        add_at_current_level(XMI);
    }
    if (XMI.LORHES > 0) {
        to_document(XMI, Spacing::line, " After Xosuad. RVRGRM=", E(15, 8, XMI.RVRGRM),
                    " RVSUPL=", E(15, 8, XMI.RVSUPL));
    }
}

}  // namespace xolner
