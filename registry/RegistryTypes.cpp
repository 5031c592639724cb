/*
 * Turns a Result into a short English message for tools and tests.
 */
#include "registry/RegistryTypes.h"

namespace reg {

std::string describe(Result result)
{
    switch (result) {
    case Result::Success: return "success";
    case Result::FileNotFound: return "no such key or value";
    case Result::AccessDenied: return "access denied";
    case Result::InvalidHandle: return "the key handle is not open";
    case Result::NotEnoughMemory: return "not enough memory";
    case Result::NotSupported: return "not supported by this registry";
    case Result::InvalidParameter: return "invalid parameter";
    case Result::BadPathname: return "bad key path";
    case Result::Busy: return "the registry is in use by another program";
    case Result::MoreData: return "the buffer is too small";
    case Result::NoMoreItems: return "no more items";
    case Result::NoAccess: return "invalid access to memory: no data for a size that is not zero";
    case Result::BadDatabase: return "the registry file is not a usable hive";
    case Result::CantOpen: return "the registry file cannot be opened";
    case Result::CantRead: return "the registry file cannot be read";
    case Result::CantWrite: return "the registry file cannot be written";
    case Result::KeyDeleted: return "the key has been deleted";
    // The text also tells the user how to make the folder acceptable.
    case Result::UnsafeFolder:
        return "the registry's folder belongs to another user or others can write to it; "
               "make it your own with mode 0700";
    }
    // A number outside the enum matches no case and falls through to here; a Result holding 1234
    // gives "error 1234". The value is printed as a signed 32-bit number.
    return "error " + std::to_string(static_cast<std::int32_t>(result));
}

}  // namespace reg
