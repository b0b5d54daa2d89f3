// Helpers that the test programs share, one for each thing they would otherwise each write again.
//
//   test_helpers::CaseName              names the cases of a table after the `name` member of
//                                       their row (this header, target test_helpers):
//       INSTANTIATE_TEST_SUITE_P(Table, ReaderTest, testing::ValuesIn(Cases),
//                                test_helpers::CaseName);
//
// And, in lib/win32 since programs use them too (target test_helpers brings them along):
//
//   win32::ProgramFolder(),             the running program's folder, and a file in it
//   win32::PathBeside(name)             (program_folder.h): where blockpeek.exe, tintvis.dll lie
//   win32::WaitUntil(condition,         asks `condition` every pollMs until it holds or timeoutMs
//                    timeoutMs, pollMs)  have passed (wait_until.h)
//   test_helpers::ModuleResources(m)    every resource a module carries, "TYPE NAME" each
//                                       (module_resources.h)
//
//   win32::UniqueHandle, UniqueModule,  owners that close a handle, free a module, delete a
//          UniqueGdiObject<T> ...       GDI object when they go (unique_handle.h)
#pragma once

#include <cctype>
#include <string>

#include <gtest/gtest.h>

namespace test_helpers {

// A name generator for INSTANTIATE_TEST_SUITE_P: the row's `name` (a string or a C string), with
// each run of characters that a test name cannot hold made one '_', none at either end
// ("8-bit mono at 8000 Hz" gives 8_bit_mono_at_8000_Hz).
struct NameOfCase {
    template <typename Case>
    std::string operator()(const testing::TestParamInfo<Case>& row) const {
        std::string name;
        for (const char c : std::string(row.param.name)) {
            if (std::isalnum(static_cast<unsigned char>(c)) != 0)
                name += c;
            else if (!name.empty() && name.back() != '_')
                name += '_';
        }
        while (!name.empty() && name.back() == '_') name.pop_back();
        return name;
    }
};

inline constexpr NameOfCase CaseName{};

}  // namespace test_helpers
