#include "apps/zqk4m510/wiring.hpp"

#include "claims/ui/carrier_data.hpp"
#include "claims/ui/cases.hpp"
#include "claims/ui/claim_form.hpp"
#include "claims/ui/patients.hpp"
#include "claims/ui/provider_data.hpp"
#include "claims/ui/invoices.hpp"
#include "claims/ui/screens.hpp"
#include "codes/ui/benefit_screens.hpp"
#include "codes/ui/codeset_screens.hpp"
#include "codes/ui/modifier_screens.hpp"
#include "comms/crash_report.hpp"
#include "comms/ui/nsf_screens.hpp"
#include "database/ui/archive_screens.hpp"
#include "database/ui/purge_screens.hpp"
#include "forms/ui/cms1500_screens.hpp"
#include "forms/ui/cms837_screens.hpp"
#include "forms/ui/invoice_screens.hpp"
#include "forms/ui/on_demand_screens.hpp"
#include "shell/ui/launchers.hpp"
#include "shell/ui/mainwin.hpp"
#include "shell/ui/navigation.hpp"
#include "shell/ui/systype.hpp"
#include "shell/zqini.hpp"
#include "shell/ui/settings_screens.hpp"
#include "translator/console.hpp"
#include "translator/ui/prompt.hpp"
#include "translator/ui/editors.hpp"
#include "conversion/ui/definition_editors.hpp"
#include "database/ui/dbf_viewer.hpp"
#include "x12in/ui/claims837.hpp"
#include "x12in/ui/screens.hpp"
#include "x12in/viewer.hpp"
#include "x12out/ui/cfg_editor.hpp"
#include "x12out/ui/compile_screens.hpp"
#include "shell/ui/folders.hpp"
#include "web/ui/screens.hpp"
#include "platform/process.hpp"
#include "remit/ui/screens.hpp"
#include "review/ui/review_screens.hpp"

namespace zq::apps {

// Menu items and bar buttons by menu path, loop screens by number, ZQXOP
// option screens by letter, e.g.
//   admin.actions.add("Files/Insurance Carriers",
//                     [](shell::Admin& a, const std::string&) { claims::CTLD08800(a.s, a.settings); });
//   admin.actions.add("Editors/Command File Editor",
//                     [](shell::Admin& a, const std::string& file) { translator::CTLD30100(a.s, file, 1); });
//   admin.screens.add("104", [](shell::ScreenCall& c) { return claims::CTLD10400(c.s, c.code, c.ids.batch); });
//   admin.options['B'] = [](shell::Admin& a, std::string_view, std::string_view, std::string_view sup) {
//       return claims::CTLD20300(a.s, sup);
//   };
// Anything not registered says that it is not available in this version.
namespace {

// The X12 file viewer on a file (mode 1), or asking for one (mode 2).
void viewX12(shell::Admin& a, const std::string& file, int mode) {
    x12in::ViewerCall call;
    call.file = file;
    call.folder = a.dataDir.string();
    call.mode = mode;
    call.textEditors = a.programs.textEditors;
    call.browsers = a.programs.browsers;
    call.wordProcessors = a.programs.wordProcessors;
    call.pdfReaders = a.programs.pdfReaders;
    x12in::CTLD39400(a.s, call);
}

// The batch screens' owner, settings and clearing service.
claims::Processing processing(const shell::ScreenCall& c) {
    claims::Processing p;
    p.systemId = c.app.systemId;
    p.institution = c.app.institutionId;
    p.provider = c.app.providerId;
    p.clearingService = c.ids.clearing.empty() ? "?" : c.ids.clearing;
    p.iprocini = c.app.settings.iprocini;
    p.isysini = c.app.settings.isysini;
    return p;
}

// Screens 213, 467 and 481 of the carrier and general batch loops: the
// interactive X12 837, 278 and 834 compile of one carrier of a batch. The
// batch screens hand over the carrier in characters 10-17 and the batch in
// 18-29 of the code.
std::string compileX12(shell::ScreenCall& c, int transaction) {
    const x12out::Family& family = x12out::family(transaction);
    x12out::HeadCall h;
    h.family = &family;
    h.programCode = c.app.programCode;
    h.navigation = c.code.substr(0, std::min<size_t>(9, c.code.size()));
    h.systemValue = c.app.systemId;
    h.institution = c.app.institutionId;
    h.provider = c.app.providerId;
    h.carrier = c.code.size() >= 17 ? c.code.substr(9, 8) : c.ids.carrier;
    h.batch = c.code.size() >= 29 ? c.code.substr(17, 12) : c.ids.batch;
    h.baseDir = c.app.baseDir.string();
    h.dataDir = c.app.dataDir;
    h.ix12ini = c.app.settings.ix12ini;
    if (c.compile) {
        h.workFile = c.compile->owner;
        h.outPath = c.compile->outPath;
        h.outFile = c.compile->outFile;
    }
    h.viewer = [&a = c.app](const std::filesystem::path& file) { viewX12(a, file.string(), 1); };
    shell::Admin& a = c.app;
    h.comm = [&a](const std::string&, const std::string&, const std::string&, const std::string&,
                  const std::string&, const std::string& script) { shell::ZQ_COMM(a, script); };
    if (c.loop == "CSBATCH510") {
        // The clearing service's batch (characters 40-47 of the code from
        // screen 292) in several calls, each with its progress dialog, as
        // the command-file run compiles it. Back to the batches when it
        // did not go through.
        h.clearing = c.code.size() >= 47 ? c.code.substr(39, 8) : c.ids.clearing;
        h.runMode = 1;
        const x12out::ClearingCompile r = x12out::compileClearingBatch(
            c.s, h, [&](const x12out::HeadCall& call) { return x12out::CTLD21300(c.s, call, a.kit()); });
        return r.ok ? "000000000" : "292000292";
    }
    h.runMode = 0;
    h.option = 1;
    const std::string result = x12out::CTLD21300(c.s, h, a.kit());
    return result.substr(0, std::min<size_t>(9, result.size()));
}

// Screen 125 of the carrier, general and clearing-service loops: the NSF
// transmission of one carrier (or clearing service) of a batch. The batch
// screens hand over the carrier in characters 10-17, the batch in 18-29 and
// the invoice in 30-39 of the code.
std::string nsfTransmission(shell::ScreenCall& c) {
    comms::NsfScreenCall n;
    n.programCode = c.app.programCode;
    n.navigation = c.code.substr(0, std::min<size_t>(9, c.code.size()));
    n.systemValue = c.app.systemId;
    n.institution = c.app.institutionId.empty() ? "?" : c.app.institutionId;
    n.provider = c.app.providerId;
    n.carrier = c.code.size() >= 17 ? c.code.substr(9, 8) : c.ids.carrier;
    n.batch = c.code.size() >= 29 ? c.code.substr(17, 12) : c.ids.batch;
    n.invoice = c.code.size() >= 39 ? c.code.substr(29, 10) : std::string(10, ' ');
    n.baseDir = c.app.baseDir.string();
    n.dataDir = c.app.dataDir;
    n.options = c.app.settings.iset5ini;
    n.clearing = c.loop == "CSBATCH510" && !c.ids.clearing.empty() ? c.ids.clearing : "?";
    shell::Admin& a = c.app;
    n.comm = [&a](const std::string&, const std::string&, const std::string&, const std::string&,
                  const std::string&, const std::string& script) { shell::ZQ_COMM(a, script); };
    const std::string result = comms::ui::CTLD12500(c.s, n, 0);
    return result;
}

// The carrier, batch and invoice that a code hands to screens 059 and 107:
// carrier in 10-17, batch in 18-29 and invoice in 30-39 from the batch and
// claim screens; batch in 10-21 and carrier in 22-29 from screens 107 and
// 125 (a batch id begins with "PB", a carrier id never does). A code
// without an invoice gives 10 blanks.
struct ClaimFormIds {
    std::string carrier, batch, invoice = std::string(10, ' ');
};
ClaimFormIds claimFormIds(const shell::ScreenCall& c) {
    ClaimFormIds ids;
    const std::string& code = c.code;
    if (code.size() >= 29 && code.compare(9, 2, "PB") == 0) {
        ids.batch = code.substr(9, 12);
        ids.carrier = code.substr(21, 8);
    } else if (code.size() >= 29) {
        ids.carrier = code.substr(9, 8);
        ids.batch = code.substr(17, 12);
    } else {
        ids.carrier = platform::padded(c.ids.carrier, 8);
        ids.batch = c.ids.batch;
    }
    if (code.size() >= 39) ids.invoice = code.substr(29, 10);
    return ids;
}

// Screen 059 of the batch, clearing-service and patient loops: the batch
// printed on the CMS-1500 form.
std::string cms1500Print(shell::ScreenCall& c) {
    const ClaimFormIds ids = claimFormIds(c);
    forms::ui::Screen059Call k;
    k.navigation = c.code.substr(0, std::min<size_t>(9, c.code.size()));
    k.institution = c.app.institutionId.empty() ? "?" : c.app.institutionId;
    k.provider = c.app.providerId;
    k.carrier = ids.carrier;
    k.batch = ids.batch;
    k.invoice = ids.invoice;
    k.programFolder = c.app.baseDir;
    k.clearing = c.loop == "CSBATCH510" && !c.ids.clearing.empty() ? c.ids.clearing : "?";
    k.options = shell::ZQINI(c.s, 6, platform::padded(ids.carrier, 8), c.app.settings);
    k.isysini = c.app.settings.isysini;
    return forms::ui::CTLD05900(c.s, k);
}

// Screen 052 of the general batch loop and the patient account: the
// invoices of a batch on the printer (the ids in the places screen 059 takes
// them from; the carrier's place holds the guarantor).
std::string invoicePrint(shell::ScreenCall& c) {
    const ClaimFormIds ids = claimFormIds(c);
    forms::ui::Screen052Call k;
    k.navigation = c.code.substr(0, std::min<size_t>(9, c.code.size()));
    k.institution = c.app.institutionId.empty() ? "?" : c.app.institutionId;
    k.provider = c.app.providerId;
    k.batch = ids.batch;
    k.invoice = ids.invoice;
    k.programFolder = c.app.baseDir;
    k.options = c.app.settings.ihcfaini;
    k.isysini = c.app.settings.isysini;
    return forms::ui::CTLD05200(c.s, k);
}

// Screen 107 of the carrier batch loop: the print image sent to the carrier.
std::string cms1500Image(shell::ScreenCall& c) {
    const ClaimFormIds ids = claimFormIds(c);
    forms::ui::Screen107Call k;
    k.programCode = c.app.programCode;
    k.systemValue = c.app.systemId;
    k.navigation = c.code.substr(0, std::min<size_t>(9, c.code.size()));
    k.institution = c.app.institutionId.empty() ? "?" : c.app.institutionId;
    k.provider = c.app.providerId;
    k.carrier = ids.carrier;
    k.batch = ids.batch;
    k.invoice = ids.invoice;
    k.baseDir = c.app.baseDir.string();
    k.dataDir = c.app.dataDir;
    k.options = shell::ZQINI(c.s, 6, platform::padded(ids.carrier, 8), c.app.settings);
    k.isysini = c.app.settings.isysini;
    shell::Admin& a = c.app;
    k.comm = [&a](const std::string&, const std::string&, const std::string&, const std::string&,
                  const std::string&, const std::string& script) { shell::ZQ_COMM(a, script); };
    return forms::ui::CTLD10700(c.s, k);
}

// What the patient screens take from the program and the loop.
claims::ui::PatientContext patientContext(shell::Admin& a) {
    claims::ui::PatientContext p;
    p.systemId = a.systemId;
    p.iesini = a.settings.iesini;
    p.institution = a.institutionId.empty() ? "?" : a.institutionId;
    p.provider = a.providerId;
    p.processing.systemId = a.systemId;
    p.processing.institution = a.institutionId;
    p.processing.provider = a.providerId;
    p.processing.iprocini = a.settings.iprocini;
    p.processing.isysini = a.settings.isysini;
    platform::Session& s = a.s;
    p.pickDate = [&s](const platform::Date& d) { return shell::ZQDATE(s, d); };
    return p;
}

// The invoice of a code: characters 10-19, else the one the loop remembers.
std::string invoiceOf(const shell::ScreenCall& c) {
    return c.code.size() >= 19 ? c.code.substr(9, 10) : c.ids.invoice;
}

// Screen 139, the claim screen: the invoice in characters 30-39 (the batch
// and claim screens' carrier + batch + invoice), 18-27 (person + invoice)
// or 10-19; the mode by the loop it runs in.
std::string claimScreen(shell::ScreenCall& c) {
    std::string invoice = c.ids.invoice, person = c.ids.person;
    if (c.code.size() >= 39)
        invoice = c.code.substr(29, 10);
    else if (c.code.size() >= 27 && c.code.substr(17, 2) == "I0") {
        person = c.code.substr(9, 8);
        invoice = c.code.substr(17, 10);
    } else if (c.code.size() >= 19)
        invoice = c.code.substr(9, 10);
    if ((person.empty() || person == "?") && invoice.size() == 10) {
        const std::optional<claims::ClaimValues> v = claims::loadClaim(c.s, invoice, {});
        if (v) person = v->person;
    }
    int mode = 1;
    if (c.loop == "CBATCH510") mode = 2;
    if (c.loop == "ZQ_J712" || c.loop == "PATACCTOLD") mode = 4;
    claims::ui::ClaimContext k;
    shell::Admin& a = c.app;
    k.systemId = a.systemId;
    k.isysini = a.settings.isysini;
    k.iesini = a.settings.iesini;
    k.institution = a.institutionId.empty() ? "?" : a.institutionId;
    k.provider = a.providerId;
    platform::Session& s = a.s;
    k.pickDate = [&s](const platform::Date& d) { return shell::ZQDATE(s, d); };
    k.optionScreen = [&a](std::string_view sup) { return shell::ZQXOP(a, 2, "", "", a.settings.isysini, sup); };
    return claims::ui::CTLD13900(c.s, c.code, person, invoice, mode, k);
}

// What the institutional claim screens take from the program.
claims::ui::ClaimContext institutionalContext(shell::Admin& a) {
    claims::ui::ClaimContext k;
    k.systemId = a.systemId;
    k.isysini = a.settings.isysini;
    k.iesini = a.settings.iesini;
    k.institution = a.institutionId.empty() ? "?" : a.institutionId;
    k.provider = a.providerId.empty() ? "?" : a.providerId;
    platform::Session& s = a.s;
    k.pickDate = [&s](const platform::Date& d) { return shell::ZQDATE(s, d); };
    return k;
}

// The institutional patient account (PATACCT713): cases, the claims of a
// case, the type 3 claim screen, single claim processing and the case editor.
void wireInstitutional(shell::Admin& admin) {
    // The case and claims selectors start without a claim.
    admin.screens.add("277", [](shell::ScreenCall& c) {
        c.ids.invoice = "?";
        return claims::ui::CTLD27700(c.s, c.code, c.ids.person, institutionalContext(c.app));
    });
    admin.screens.add("273", [](shell::ScreenCall& c) {
        c.ids.invoice = "?";
        return claims::ui::CTLD27300(c.s, c.code, c.ids.person, c.ids.caseId, institutionalContext(c.app));
    });
    // 273 names the claim at characters 30-39 of its code.
    admin.screens.add("275", [](shell::ScreenCall& c) {
        const std::string invoice = c.code.size() >= 39 ? c.code.substr(29, 10) : c.ids.invoice;
        return claims::ui::CTLD27500(c.s, c.code, c.ids.person, invoice, c.ids.caseId, 1, institutionalContext(c.app));
    });
    admin.screens.add("274", [](shell::ScreenCall& c) {
        const std::string invoice = c.code.size() >= 39 ? c.code.substr(29, 10) : c.ids.invoice;
        return claims::ui::CTLD27400(c.s, c.code, c.ids.person, invoice, c.ids.guarantor,
                                     institutionalContext(c.app));
    });
    admin.screens.add("356", [](shell::ScreenCall& c) {
        const std::string caseId = c.code.size() >= 17 ? c.code.substr(9, 8) : c.ids.caseId;
        return claims::ui::CTLD35600(c.s, c.code, caseId, c.ids.person, institutionalContext(c.app));
    });
}

void wirePatients(shell::Admin& admin) {
    // The pickers that start the patient and inquiry loops return an id or "?".
    admin.screens.add("028", [](shell::ScreenCall& c) {
        return claims::ui::CTLD02800(c.s, 1, c.ids.person == "?" ? "" : c.ids.person, patientContext(c.app));
    });
    admin.screens.add("027", [](shell::ScreenCall& c) { return claims::ui::CTLD02700(c.s); });
    admin.screens.add("129", [](shell::ScreenCall& c) {
        return claims::ui::CTLD12900(c.s, c.code, c.ids.person, c.mode == 2 ? 2 : 1, patientContext(c.app));
    });
    admin.screens.add("130", [](shell::ScreenCall& c) {
        return claims::ui::CTLD13000(c.s, c.code, c.ids.person, c.ids.guarantor, patientContext(c.app));
    });
    admin.screens.add("137", [](shell::ScreenCall& c) {
        return claims::ui::CTLD13700(c.s, c.code, c.ids.person, c.ids.guarantor, patientContext(c.app));
    });
    admin.screens.add("140", [](shell::ScreenCall& c) { return claims::ui::CTLD14000(c.s, c.code, c.ids.person); });
    // From 137 the guarantor is the loop's; from 140 the coverage's insured.
    admin.screens.add("196", [](shell::ScreenCall& c) {
        const std::string guarantor =
            c.code.substr(3, 3) == "140" && !c.ids.insured.empty() ? c.ids.insured : c.ids.guarantor;
        return claims::ui::CTLD19600(c.s, c.code, c.ids.person, guarantor, c.ids.coverage, patientContext(c.app));
    });
    admin.screens.add("112", [](shell::ScreenCall& c) {
        return claims::ui::CTLD11200(c.s, c.code, c.ids.person, invoiceOf(c));
    });
    admin.screens.add("168", [](shell::ScreenCall& c) {
        return claims::ui::CTLD16800(c.s, c.code, c.ids.person, patientContext(c.app));
    });
    admin.screens.add("434", [](shell::ScreenCall& c) { return shell::CTLD43400(c); });
    admin.screens.add("139", claimScreen);
    admin.options['B'] = [](shell::Admin& a, std::string_view, std::string_view, std::string_view sup) {
        return claims::ui::CTLD20300(a.s, sup, patientContext(a));
    };
    admin.options['E'] = [](shell::Admin& a, std::string_view, std::string_view, std::string_view sup) {
        return claims::ui::CTLD22900(a.s, sup);
    };
    admin.options['D'] = [](shell::Admin& a, std::string_view, std::string_view, std::string_view sup) {
        return claims::ui::CTLD06300(a.s, sup);
    };
    // The type 2 patient account: the invoice list and the invoice's items.
    admin.screens.add("031", [](shell::ScreenCall& c) {
        return claims::ui::CTLD03100(c.s, c.code, c.ids.person, patientContext(c.app));
    });
    admin.screens.add("032", [](shell::ScreenCall& c) {
        return claims::ui::CTLD03200(c.s, c.code, c.ids.person, invoiceOf(c), patientContext(c.app));
    });
}

// What the remittance, que and acknowledgement screens take from the program.
remit::ui::RemitContext remitContext(shell::Admin& a) {
    remit::ui::RemitContext c;
    c.institutionId = a.institutionId;
    c.providerId = a.providerId;
    c.systemId = a.systemId;
    c.sysini = a.settings.isysini;
    c.dataDir = a.dataDir;
    c.runComm = [&a](const std::string& script) { shell::ZQ_COMM(a, script); };
    c.viewX12 = [&a](const std::string& file) { viewX12(a, file, 1); };
    return c;
}

bool soloPractice(const shell::Admin& a) {
    return a.settings.isysini.size() >= 12 && a.settings.isysini[11] == 'A';
}

}  // namespace

void wireScreens(shell::Admin& admin) {
    // The crash report is sent with the transfer libraries beside the program.
    admin.sendReport = comms::crashReportSender(admin.s, admin.baseDir);

    // The patient accounts: pickers, demographics, guarantors, coverages,
    // enrollment, inquiries and the line supplements.
    wirePatients(admin);
    wireInstitutional(admin);

    // The batch screens of the carrier, general and clearing-service loops.
    admin.screens.add("104", [](shell::ScreenCall& c) { return claims::ui::CTLD10400(c.s, c.code, processing(c)); });
    admin.screens.add("105", [](shell::ScreenCall& c) { return claims::ui::CTLD10500(c.s, c.code, processing(c)); });
    admin.screens.add("106", [](shell::ScreenCall& c) { return claims::ui::CTLD10600(c.s, c.code, processing(c)); });
    admin.screens.add("046", [](shell::ScreenCall& c) { return claims::ui::CTLD04600(c.s, c.code, processing(c)); });
    admin.screens.add("080", [](shell::ScreenCall& c) { return claims::ui::CTLD08000(c.s, c.code, processing(c)); });
    admin.screens.add("292", [](shell::ScreenCall& c) {
        const char format = c.ids.transmission.empty() ? 'J' : c.ids.transmission[0];
        shell::Admin& a = c.app;
        return claims::ui::CTLD29200(c.s, c.code, processing(c), soloPractice(a), c.ids.clearing, format, false,
                                     [&a](const std::string& script) { shell::ZQ_COMM(a, script); });
    });
    admin.screens.add("213", [](shell::ScreenCall& c) { return compileX12(c, 837); });
    admin.screens.add("467", [](shell::ScreenCall& c) { return compileX12(c, 278); });
    admin.screens.add("481", [](shell::ScreenCall& c) { return compileX12(c, 834); });
    admin.screens.add("125", nsfTransmission);
    admin.screens.add("059", cms1500Print);
    admin.screens.add("052", invoicePrint);
    admin.screens.add("081", [](shell::ScreenCall& c) {
        forms::ui::Screen081Call k;
        k.navigation = c.code.substr(0, std::min<size_t>(9, c.code.size()));
        k.person = c.ids.person;
        k.invoice = claimFormIds(c).invoice;
        k.institution = c.app.institutionId.empty() ? "?" : c.app.institutionId;
        k.provider = c.app.providerId;
        k.isysini = c.app.settings.isysini;
        return forms::ui::CTLD08100(c.s, k);
    });
    admin.screens.add("107", cms1500Image);
    admin.screens.add("047", [](shell::ScreenCall& c) { return claims::ui::CTLD04700(c.s, c.code, processing(c)); });
    admin.screens.add("090", [](shell::ScreenCall& c) { return claims::ui::CTLD09000(c.s, c.code, processing(c)); });
    admin.screens.add("068", [](shell::ScreenCall& c) { return claims::ui::CTLD06800(c.s, c.code, processing(c)); });
    admin.screens.add("089", [](shell::ScreenCall& c) { return claims::ui::CTLD08900(c.s, c.code, processing(c)); });

    // The patient account's claim selectors, single-claim processing and
    // the invoice inquiry's selector.
    admin.screens.add("309", [](shell::ScreenCall& c) {
        return claims::ui::CTLD30900(c.s, c.code, processing(c), c.ids.person, c.loop == "ZQ_J712");
    });
    admin.screens.add("310", [](shell::ScreenCall& c) {
        return claims::ui::CTLD31000(c.s, c.code, processing(c), c.ids.person, c.loop == "ZQ_J712");
    });
    admin.screens.add("254", [](shell::ScreenCall& c) {
        const std::string invoice = c.code.size() >= 39 ? c.code.substr(29, 10) : c.ids.invoice;
        return claims::ui::CTLD25400(c.s, c.code, processing(c), invoice, c.ids.person);
    });
    admin.screens.add("282", [](shell::ScreenCall& c) { return claims::ui::CTLD28200(c.s); });
    // The claim review of the claim the selectors (309, 310) chose.
    admin.screens.add("278", [](shell::ScreenCall& c) {
        review::ui::ReviewCall r;
        r.batch = c.ids.batch;
        r.carrier = c.ids.carrier;
        r.invoice = c.ids.invoice;
        r.provider = c.app.providerId;
        r.institution = c.app.institutionId.empty() ? "?" : c.app.institutionId;
        r.form = c.ids.form.empty() ? '1' : c.ids.form[0];
        r.ihcfaini = c.app.settings.ihcfaini;
        r.isysini = c.app.settings.isysini;
        return review::ui::CTLD27800(c.s, c.code, r);
    });
    admin.actions.add("Help/Information", [](shell::Admin& a, const std::string&) {
        web::UpdateHooks hooks;
        hooks.debug = [&a](const std::string& t) { a.s.log().message("Update", t); };
        hooks.run = [&a](const std::filesystem::path& installer) {
            return platform::runProgram(installer, {}, a.s.cwd(), false).started;
        };
        const std::string x12 = shell::ZQGETDIR(a.s, a.dataDir.string(), "C");
        const web::UpdateOutcome o =
            web::showInformation(a.s, a.programCode, a.baseDir.string(), a.dataDir.string(), x12, a.baseDir,
                                 web::readUpdateSettings(a.baseDir), hooks);
        if (o.installerStarted) a.closeWindow();
    });
    admin.actions.add("Help/Service Account", [](shell::Admin& a, const std::string&) {
        web::ZQSUPPORT(a.s, a.baseDir, a.dataDir, a.supportOnline ? 1 : 0, a.programCode, a.programCode, a.baseDir,
                       web::readSupportSettings(a.baseDir),
                       [&a](const std::string& t) { a.s.log().message("Service Account", t); });
    });
    admin.actions.add("Functions/Clearing Service Batch Processing",
                      [](shell::Admin& a, const std::string&) { shell::CSBATCH510(a); });
    admin.actions.add("Files/Insurance Carriers", [](shell::Admin& a, const std::string&) {
        // The system settings as zq.ini holds them now.
        claims::ui::CTLD15400(a.s, 1, a.dataDir.string(), shell::ZQINI(a.s, 1, "?", a.settings));
    });
    admin.actions.add("Files/Provider Data", [](shell::Admin& a, const std::string&) {
        claims::ui::ZQ_PROV(a.s, a.institutionId, 1);
    });
    admin.actions.add("Files/Institution Data", [](shell::Admin& a, const std::string&) {
        claims::ui::CTLD16400(a.s, a.institutionId, 1, [&a] { shell::INST21700(a.s, "I0000001"); });
    });
    admin.actions.add("Files/Referring Source",
                      [](shell::Admin& a, const std::string&) { claims::ui::CTLD06400(a.s, 1); });
    admin.actions.add("Files/Clearing Service",
                      [](shell::Admin& a, const std::string&) {
                          claims::ui::CTLD29100(a.s, soloPractice(a),
                                                [&a](const std::string& script) { shell::ZQ_COMM(a, script); });
                      });

    // The remittance batches (REMITBATCH: 412, 411, 414) and the que of
    // received files. The 997 screen (418) has no menu item or caller.
    admin.screens.add("412", [](shell::ScreenCall& c) {
        return remit::ui::CTLD41200(c.s, c.code, remitContext(c.app));
    });
    admin.screens.add("411", [](shell::ScreenCall& c) {
        return remit::ui::CTLD41100(c.s, c.code, remitContext(c.app), c.ids.batch);
    });
    admin.screens.add("414", [](shell::ScreenCall& c) {
        return remit::ui::CTLD41400(c.s, c.code, remitContext(c.app), c.ids.batch);
    });
    admin.actions.add("Functions/X12 Que Processing", [](shell::Admin& a, const std::string&) {
        remit::ui::CTLD41600(a.s, remitContext(a));
    });

    // The code databases.
    admin.actions.add("Files/Diagnosis Codes", [](shell::Admin& a, const std::string&) {
        codes::ui::CTLD02500(a.s, 1, a.dataDir.string());
    });
    admin.actions.add("Files/Procedure Codes", [](shell::Admin& a, const std::string&) {
        codes::ui::CTLD02600(a.s, 1, a.dataDir.string(), 1);
    });
    admin.actions.add("Files/Condition Codes", [](shell::Admin& a, const std::string&) {
        codes::ui::CTLD31300(a.s, 1, a.dataDir.string());
    });
    admin.actions.add("Files/Occurrence Codes", [](shell::Admin& a, const std::string&) {
        codes::ui::CTLD31400(a.s, 1, a.dataDir.string());
    });
    admin.actions.add("Files/Value Codes", [](shell::Admin& a, const std::string&) {
        codes::ui::CTLD31500(a.s, 1, a.dataDir.string());
    });
    admin.actions.add("Files/Revenue Codes", [](shell::Admin& a, const std::string&) {
        codes::ui::CTLD31600(a.s, 1, a.dataDir.string());
    });
    admin.actions.add("Files/Modifier Codes",
                      [](shell::Admin& a, const std::string&) { codes::ui::CTLD04000(a.s, 1); });
    admin.actions.add("Files/Benefit Tables", [](shell::Admin& a, const std::string&) {
        codes::ui::CTLD26200(a.s, a.dataDir.string());
    });

    admin.actions.add("Editors/ZQ.CFG Editor", [](shell::Admin& a, const std::string&) {
        x12out::CTLD39100(a.s, a.programs.textEditors);
    });
    admin.actions.add("Utilities/Data Purge", [](shell::Admin& a, const std::string&) {
        database::ui::CTLD16900(a.s, a.settings.isysini);
    });
    admin.actions.add("Utilities/Database Archival", [](shell::Admin& a, const std::string&) {
        database::ui::ArchiveProgram p{a.programCode, a.baseDir.string(), a.settings.isysini,
                                       [&a](const std::filesystem::path& dir) { shell::ZQ_ARCDB(a, dir); }};
        database::ui::CTLD43600(a.s, a.dataDir, p);
    });
    admin.actions.add("Utilities/File Archival Sub System", [](shell::Admin& a, const std::string&) {
        database::ui::CTLD40900(a.s, a.dataDir, [&a](const std::filesystem::path& file) { viewX12(a, file.string(), 1); });
    });

    // The X12 file viewer: the menu asks for a file, a "View ... TCF File"
    // button of the bar hands its file; "Paste and Load Viewer" views what
    // was pasted.
    admin.actions.add("Utilities/X12 File Viewer", [](shell::Admin& a, const std::string& file) {
        viewX12(a, file, 2);
    });
    admin.actions.add("Utilities/X12 File Information", [](shell::Admin& a, const std::string&) {
        x12in::ui::CTLD47300(a.s, a.dataDir.string());
    });
    admin.actions.add("Utilities/X12 File De-Identifier", [](shell::Admin& a, const std::string&) {
        x12in::ui::CTLD49200(a.s, a.dataDir.string());
    });
    // form.cfg of the program folder: the alignment, form image and
    // revision of the CMS-1500 renderings of X12 837 claims.
    admin.actions.add("Utilities/Form Alignment and Control", [](shell::Admin& a, const std::string&) {
        forms::ui::CTL394PRTK(a.s, a.s.programDir());
    });
    admin.actions.add("Utilities/Paste and Load Viewer", [](shell::Admin& a, const std::string&) {
        const std::string pasted = x12in::ui::CTL394PRTQ(a.s, "X12PASTE");
        viewX12(a, pasted, pasted.empty() ? 2 : 1);
    });
    admin.actions.add("Functions/Command Line Prompt", [](shell::Admin& a, const std::string&) {
        translator::Console c{a.s};
        c.settings = a.settings;
        c.programCode = a.programCode;
        // The 835, 270, 271, 276 and 277 compiles belong to the translator:
        // a run from this console says they are not available.
        translator::RunSteps steps;
        translator::installAdministrationSteps(steps);
        c.steps = &steps;
        translator::ui::CTLD45000(c);
    });
    // The editors of command files, scripts and conversion definitions, the
    // CSV, log, data and DBF viewers.
    admin.actions.add("Editors/Command File Editor", [](shell::Admin& a, const std::string& file) {
        translator::ui::CTLD30000(a.s, a.dataDir.string(), 1, file, a.programs.textEditors);
    });
    admin.actions.add("Editors/Communications Script Editor", [](shell::Admin& a, const std::string& file) {
        translator::ui::CTLD30000(a.s, a.dataDir.string(), 2, file, a.programs.textEditors);
    });
    admin.actions.add("Editors/ZQ.BCU Editor", [](shell::Admin& a, const std::string& file) {
        conversion::ui::CTLD36100(a.s, a.dataDir.string(), file, a.programs.textEditors,
                                  [&a](const std::string& csv) { translator::ui::CTLD48200(a.s, a.dataDir.string(), csv); });
    });
    admin.actions.add("Editors/ZQ.FCU Editor", [](shell::Admin& a, const std::string&) {
        conversion::ui::CTLD29900(a.s, 1, a.programs.textEditors);
    });
    admin.actions.add("Editors/ZQ.DBO Editor", [](shell::Admin& a, const std::string&) {
        conversion::ui::CTLD29900(a.s, 2, a.programs.textEditors);
    });
    admin.actions.add("Editors/ZQ.NCU Editor", [](shell::Admin& a, const std::string&) {
        conversion::ui::CTLD32600(a.s, a.programs.textEditors);
    });
    admin.actions.add("Editors/ZQ.ACU Editor", [](shell::Admin& a, const std::string& file) {
        conversion::ui::CTLD42300(a.s, file.empty() ? "zq.acu" : file, a.programs.textEditors,
                                  [&a](const std::string& source) { viewX12(a, source, 1); });
    });
    admin.actions.add("Utilities/View CSV File", [](shell::Admin& a, const std::string& file) {
        translator::ui::CTLD48200(a.s, a.dataDir.string(), file);
    });
    admin.actions.add("Utilities/View DBF File", [](shell::Admin& a, const std::string&) {
        database::ui::CTLD46900(a.s, a.dataDir.string());
    });
    for (const auto& [path, mode] : std::initializer_list<std::pair<const char*, int>>{
             {"Logs/View File", 1}, {"Logs/View Command Log", 2}, {"Logs/View FCU Imported Data", 3},
             {"Logs/View Status Log", 4}, {"Logs/View Suspend Log", 6}, {"Logs/View BCU Imported Data", 7},
             {"Logs/View Conversion Log", 10}, {"Logs/View ODBC Data", 5}, {"Utilities/View ODBC Data", 5}}) {
        const int m = mode;
        admin.actions.add(path, [m](shell::Admin& a, const std::string&) {
            translator::ui::CTLD33500(a.s, m, a.programs.textEditors);
        });
    }
}

}  // namespace zq::apps
