#pragma once

namespace CloudStore {

// Request-validation codes (101000 and up) that a request's validate() answers.
enum ModelErrorCode : int {
    ARG_ERROR_START = 101000,
    ARG_ERROR_DEFAULT = ARG_ERROR_START,
    ARG_ERROR_BUCKET_NAME = 101001,
    ARG_ERROR_OBJECT_NAME = 101002,
    ARG_ERROR_REQUEST_BODY_NULLPTR = 101016,
    ARG_ERROR_REQUEST_BODY_FAIL_STATE = 101017,
    ARG_ERROR_REQUEST_BODY_BAD_STATE = 101018,
    ARG_ERROR_END = 101999,
};

// Statuses above the HTTP range that mark local conditions.
constexpr int ERROR_CRC_INCONSISTENT = 100001;
constexpr int ERROR_REQUEST_DISABLE = 100002;
constexpr int ERROR_CURL_BASE = 200000;

// The fixed English text of a validation code.
const char* modelErrorMessage(int code);

}  // namespace CloudStore
