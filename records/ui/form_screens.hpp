// The claim editor in form layout (CTLD37000): one professional claim shown
// on the claim form's pages, on the GUI kit. It only shows and compares the
// claim; the claim screen is where claims are stored.
#pragma once
#include <string>
#include <string_view>

#include "platform/session.hpp"
#include "records/formclaim.hpp"

namespace zq::records::ui {

struct FormEditorArgs {
    std::string processingKey, carrier, invoice, second1, second2;
    int onePage = 0;                 // 1: the whole form on one page
    std::string sysini, formOptions;
    std::string systemId = "S0000000";   // for the patient picker
};

// Runs the editor; returns "000000000".
std::string CTLD37000(platform::Session& s, const FormEditorArgs& a);
// "Select Claim": the chosen invoice id, `invoice` when left.
std::string CTLD37007(platform::Session& s, std::string_view invoice, std::string_view patient);

// "Add or Edit Diagnosis Code in Claim": the chosen code, `code` when left.
// Number 1-4 heads it; 99 counts as 1 and returns a given code at once.
std::string CTLD37008(platform::Session& s, std::string_view code, int number);
// The locate dialogs: mode 1 diagnosis, 2 procedure, 3 referring source by
// last name, 4 by id; "Continue" returns the entry.
std::string CTLD37009(platform::Session& s, int mode, std::string_view value);
// "DX Code Link" of a procedure line: 1-4 the diagnosis chosen, 0 "Remove
// Procedure Line", `link` unchanged on "Exit". Mode 2 decides without a
// dialog: `link` when DX1 is blank, else 1.
int CTLD37010(platform::Session& s, std::string_view procedure, int link, const std::array<std::string, 4>& dx,
              int line, int mode);

}  // namespace zq::records::ui
