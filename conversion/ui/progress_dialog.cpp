/*
 * Runs the caller's work from a dialog's init callback, so its texts appear on the dialog's line,
 * and closes the dialog when the work ends.
 */
#include "conversion/ui/progress_dialog.hpp"

#include <chrono>
#include <exception>

#include "platform/gui/dialog.hpp"
#include "platform/gui/kit.hpp"

namespace zq::conversion {

void runInProgressDialog(platform::Session& s, const std::string& title,
                         const std::function<void(const ProgressLine&)>& work) {
    using namespace platform::gui;
    Dialog dlg(*s.kit, title, 200, 100, 250, 540);
    Say& line = dlg.say(15, 10, "", 420);
    // The first 100 ms count from here, so work that ends sooner never pumps the kit.
    auto shown = std::chrono::steady_clock::now();
    const ProgressLine show = [&](const std::string& text) {
        line.setText(text);
        // let the window paint now and then, not for every message
        const auto now = std::chrono::steady_clock::now();
        if (now - shown > std::chrono::milliseconds(100)) {
            shown = now;
            s.kit->pump();
        }
    };
    std::exception_ptr failure;
    dlg.onInit([&] {
        try {
            work(show);
        } catch (...) {
            // Held so the exception does not pass through the kit's dialog code; end(0) still
            // runs.
            failure = std::current_exception();
        }
        dlg.end(0);
    });
    dlg.run();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace zq::conversion
