// The key-file reader at both widths, and a command file read from it.
#include "fuzz/support.hpp"
#include "shell/keyfile.hpp"
#include "translator/command_file.hpp"

using namespace zq;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view in = fuzz::bytes(data, size);
    for (size_t width : {80u, 255u}) {
        shell::KeyFile k = shell::KeyFile::fromText(in, width);
        translator::CommandValues v = translator::readCommandValues(k);
        for (size_t i = 0; i < translator::kCommandKeyCount; ++i)
            (void)v.get(static_cast<translator::CommandKey>(i));
    }
    return 0;
}
