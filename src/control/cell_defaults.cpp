// A new record holds zeros and false throughout, so only the other values appear here. The literals with an f are
// single precision on purpose.
#include "control/cell_defaults.hpp"

#include "messages/wall_clock.hpp"

namespace xolner {
namespace {

constexpr int no_solver_status = 13;  // Solver_Status until the first OUTPUT

void set_integer_cells(Xolner_Model_Information& XMI) {
    XMI.LFBLCK = 8;
    XMI.LFBSLP = 2;
    XMI.LFBSQP = 2;
    XMI.LFXON3 = 10;
    XMI.LFDEGI = 10;
    XMI.LFDERR = 10;
    XMI.LFDLM0 = 32;
    XMI.LFMARK = 1000;
    XMI.LFRSCN = 16;
    XMI.LFEMSG = 10;
    XMI.LFITER = 10000;
    XMI.LFIST1 = 1000;
    XMI.LFIST2 = 50;
    XMI.LFMIDL = 2;
    XMI.LFMAXP = 2000;
    XMI.LFMXQN = 20;
    XMI.LFMXST = 4;
    XMI.LFNICR = 12;
    XMI.LFNOUI = 5;
    XMI.LFNUPD = 100;
    XMI.LFNSUP = 500;
    XMI.LFNWIT = 10;
    XMI.LFNWMJ = 10;
    XMI.LFONEB = 3;
    XMI.LFONEW = 3;
    XMI.LFRINL = 2;
    XMI.LFRINQ = 10;
    XMI.LFRINS = 1;
    XMI.LFSCAL = 20;
    XMI.LFSHRT = 8;
    XMI.LFSLIM = 100;
    XMI.LFSLOP = 4;
    XMI.LFSQPS = 3;
    XMI.LFSTAL = 100;
    XMI.LFTEST = 1000;
    XMI.LMSCAL = 2;
}

void set_logical_cells(Xolner_Model_Information& XMI) {
    XMI.LSESLP = true;
    XMI.LSESQP = true;
    XMI.LSMXBS = true;
    XMI.LSPOST = true;
    XMI.LSPRET = true;
    XMI.LSSCAL = true;
    XMI.DOHESS = true;
    XMI.TEST1F = true;
    XMI.TESTBL = true;
}

void set_real_cells(Xolner_Model_Information& XMI) {
    // This is 2 to the power -26, the square root of RTEPSM and the same number as Root_Epsilon.
    // They are separate literals, so a change to one does not reach the others.
    XMI.RT2DRV = 1.4901161193847656e-08;
    XMI.RT2NRM = 0.01;
    XMI.RV2MXS = 1e6;
    XMI.RTBND1 = 1e-7;
    XMI.RTBNDT = 1e-7;
    XMI.RTDCND = 1e10;
    XMI.RTDOBW = 0.3;
    XMI.RTERRF = 0.1;
    XMI.RTGLRD = 0.75;
    XMI.RTGLSL = 0.95;
    // Widened to double, 0.9f is about 0.899999976, so dropping the f would change the default.
    XMI.RTGRDR = 0.9f;
    XMI.RTIPVA = 1e-7;
    XMI.RTIPVR = 0.001;
    XMI.RTLCND = 1e20;
    XMI.RTLUPS = 1e-7;
    XMI.RTMAXS = 1048576.0;
    // The update of U keeps an entry only if its magnitude exceeds this, so one of exactly 1e-20
    // is dropped from both copies.
    XMI.RTMINA = 1e-20;
    XMI.RTMINJ = 1e-5;
    XMI.RTMINS = 1.0;
    XMI.RTMXJ2 = 10000.0;
    XMI.RTNEW = 0.001;
    XMI.RTNWAF = 1.0;
    XMI.RTNWMA = 0.001;
    XMI.RTNWMB = 0.001;
    XMI.RTNWMC = 0.001;
    XMI.RTNWMD = 0.001;
    XMI.RTNWMI = 4.05381695970951e-10;
    XMI.RTNWMJ = 4.05381695970951e-10;
    XMI.RTNWTR = 6.36695921120083e-07;
    XMI.RTOBJD = 0.1f;
    XMI.RTOBJF = 0.001f;
    XMI.RTOBJL = 3.0002123453755223e-12;
    XMI.RTOBJN = 0.001f;
    XMI.RTOBJR = 3.000212345375522e-13;
    XMI.RTONED = 0.2f;
    // In the inversion's triangular phase, a singleton of this magnitude or less is counted as
    // singular instead of serving as a pivot.
    XMI.RTPIVA = 1e-10;
    XMI.RTPIVR = 0.05f;
    XMI.RTPIVT = 1e-5;
    XMI.RTPIVU = 0.05f;
    // The named constant also caps the tolerance in the test for an infeasible point, so a literal
    // here could drift away from that test.
    XMI.RTREDG = standard_gradient_tolerance;
    XMI.RTREDD = 0.1;
    XMI.RTSFC1 = 0.1;
    XMI.RTSFC2 = 0.99;
    XMI.RTSFC3 = 0.5;
    XMI.RVCFNB = 0.99;
    XMI.RVNLMX = 0.2;
    XMI.RVNLWG = 5.0;
    XMI.RVPLIM = 10.0;
    XMI.RVSTLM = 4.0;
    XMI.RVSTLN = 0.66;
    XMI.RVSPAC = 3.0;
    XMI.RVTIME = 10000.0;
    XMI.RVULIM = 0.05;
    XMI.RVDLIM = 0.5;
    XMI.RVWINI = 0.5;
    XMI.RVHESS = 10.0;
}

/// Components that are no options and keep their value, or one derived from it, through the solve.
void set_constants(Xolner_Model_Information& XMI) {
    XMI.Version_Number = version_number;
    XMI.Release_Letter = release_letter;
    XMI.Integer_Limit = 1'000'000'000;
    XMI.Options_Unit = 10;
    XMI.Save_Unit = 15;
    XMI.Print_Width = 80;

    // This is 2 to the power -52, the gap between 1 and the next larger double. Root_Epsilon is
    // its square root and RTEPS0 its power 0.8, both written out, so the three have to change
    // together.
    XMI.RTEPSM = 2.220446049250313e-16;
    XMI.Root_Epsilon = 1.4901161193847656e-08;
    XMI.RTEPS0 = 3.000212345375522e-13;
    XMI.RTCLMX = 0.9999999999997;
    XMI.RVINFI = 1e30;
    XMI.RTUMXF = 31622776.60168379;
    XMI.Base_Rtmaxj = 99999.99999999994;
    XMI.Base_Rtmaxv = 31622776.60168379;

    XMI.Jacobian_Unset = 1e15;
    // Both markers exceed RVINFI in magnitude, so a bound of plus or minus 1e30 is not mistaken
    // for one that was never set.
    XMI.Lower_Bound_Unset = -1.3579e33;
    XMI.Upper_Bound_Unset = 1.3579e33;

    // Nothing reads these two, but save files hold them.
    XMI.Unused_I246 = 12;
    XMI.Unused_L81 = true;
}

void set_starting_state(Xolner_Model_Information& XMI) {
    XMI.LJSTAT = State::no_model;
    XMI.Solver_Status = no_solver_status;
    // The seed is fixed, so each new record starts from the same one.
    XMI.Random_Seed = 12345;
    XMI.LSSPAC = true;
    XMI.Large_Rtmaxj_Warning = true;
    XMI.Large_Rtmaxv_Warning = true;

    // Both beyond a full page, so that the log begins with its header.
    XMI.Screen_Header_Count = 11;
    XMI.Document_Header_Count = 21;

    XMI.LJSBPH = Phase::none;
    XMI.LKANIT = -10;
    XMI.LKNOUI = -5;
    XMI.LKSWIX = 1'000'000'000;
    XMI.RPSOBJ = 1.0;
    XMI.RTBNDI = 1e-7;
    XMI.RVINFS = 1e30;
    XMI.RVOBJS = 1e30;
    XMI.RVLUFC = 1.2;
    XMI.RVJACM = 1.0;
    XMI.RVSAMB = 0.5;
    XMI.RVSOBJ = 1.0;
    XMI.LSPRLN = true;
    XMI.LSRILS = true;
    XMI.LSSLPN = true;
}

}  // namespace

// The record must be new: cells whose default is zero or false are not written, so a used record
// would keep its old values there. The five groups set different components and do not depend on
// each other's order. The clock is started last, after the assignments.
void set_defaults(Xolner_Model_Information& XMI) {
    set_integer_cells(XMI);
    set_logical_cells(XMI);
    set_real_cells(XMI);
    set_constants(XMI);
    set_starting_state(XMI);
    Xoclst(XMI);
}

}  // namespace xolner
