#pragma once

#include "registry/RegistryService.h"

namespace reg {

// The registry service on the system's own registry: every call goes to the
// matching wide advapi32 call, and its result code comes back unchanged.
// Names and text cross between UTF-8 and UTF-16 on the way (toUtf16 and
// fromUtf16), so that what a name means does not hang on the system's code
// page, and the narrow calls' limits on paths and names are kept as those
// calls keep them (NameRules.h). Batches group nothing: the system registry
// gives no such promise. Nor can one be abandoned: each call is final when it
// returns, so abandonBatch answers NotSupported and what the batch's calls
// changed stays.
class Win32Registry final : public Service {
public:
    Result createKey(Key parent, std::string_view subKey, Access access, Key* result,
                     Disposition* disposition) override;
    Result openKey(Key parent, std::string_view subKey, Access access, Key* result) override;
    Result closeKey(Key key) override;
    Result deleteKey(Key parent, std::string_view subKey) override;
    Result setValue(Key key, std::string_view name, Type type, const void* data, std::uint32_t size) override;
    Result queryValue(Key key, std::string_view name, Type* type, void* data, std::uint32_t* size) override;
    Result deleteValue(Key key, std::string_view name) override;
    Result enumKey(Key key, std::uint32_t index, char* name, std::uint32_t* nameLen) override;
    Result enumValue(Key key, std::uint32_t index, char* name, std::uint32_t* nameLen, Type* type, void* data,
                     std::uint32_t* dataSize) override;
    Result queryInfoKey(Key key, KeyInfo* info) override;
};

}  // namespace reg
