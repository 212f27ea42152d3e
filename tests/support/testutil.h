// Small helpers shared by the test suites (header only: it needs GoogleTest).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exception.h"

inline std::vector<unsigned char> toBytes(const std::string& s) { return {s.begin(), s.end()}; }

// Runs f and returns the message of the Exception it throws ("" when none).
template <class F>
std::string failure(F f) {
    try {
        f();
    } catch (const Exception& e) {
        return e.what();
    }
    return "";
}

// The text with CR LF line ends turned into LF (console streams use CR LF
// on Windows).
inline std::string lf(std::string s) {
    for (auto p = s.find("\r\n"); p != std::string::npos; p = s.find("\r\n", p)) s.erase(p, 1);
    return s;
}

// What f writes on standard error, without the CRs of text mode.
template <class F>
std::string stderrOf(F f) {
    testing::internal::CaptureStderr();
    try {
        f();
    } catch (...) {
        testing::internal::GetCapturedStderr();
        throw;
    }
    std::string err = testing::internal::GetCapturedStderr();
    std::erase(err, '\r');
    return err;
}
