// JSON decoding of any text: no crash, no deep recursion, and whatever decodes encodes to a
// text that decodes to the same encoding again.
#include <cstdlib>
#include <string>

#include "FuzzSupport.hpp"
#include "platform/core/Value.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const plat::JsonDecoded decoded = plat::decodeJson(fuzz_support::text(data, size));
    if (!decoded.value) {
        if (decoded.error.empty() || decoded.error.size() > 210) std::abort();
        return 0;
    }
    const std::optional<std::string> encoded = plat::toJson(*decoded.value);
    if (!encoded) std::abort();  // nothing decoded is beyond encoding
    const std::optional<plat::Value> again = plat::fromJson(*encoded);
    if (!again || plat::toJson(*again) != encoded) std::abort();
    plat::deepCopy(*decoded.value);
    return 0;
}
