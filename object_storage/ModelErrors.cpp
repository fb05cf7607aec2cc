// Texts of the request-validation codes. A constant table; any thread.
#include "object_storage/ModelErrors.h"

namespace CloudStore {
namespace {

// The position of a text is its only link to its code: entry i belongs to code 101000 + i, and the
// numbers in the comments are there for the reader alone. Code 101016, for example, takes entry
// 16, "Request body is null." A new text therefore goes at the end; inserting or removing one in
// the middle would shift every later code to a wrong message. Entry 0 has a second job as the
// fallback for codes in the range that have no text of their own.
const char* const kMessages[] = {
    /* 101000 */ "Argument is invalid, please check.",
    /* 101001 */ "The bucket name is invalid. A bucket name must  be comprised of lower-case characters, numbers or dash(-) with 3-63 characters long.",
    /* 101002 */ "The object key is invalid. An object name should be between 1-1023 bytes long and cannot begin with '/' or '\\'",
    /* 101003 */ "One bucket not allow exceed ten item of CORS rules.",
    /* 101004 */ "CORS rule: one rule should include at least one allowed origin.",
    /* 101005 */ "CORS rule: one rule should include at least one allowed method.",
    /* 101006 */ "CORS rule: the allowed method is invalid, it must be GET, PUT, DELETE, POST or HEAD.",
    /* 101007 */ "CORS rule: the allowed header can only contain one asterisk (*) wildcard.",
    /* 101008 */ "CORS rule: the expose header can not contain an asterisk (*) wildcard.",
    /* 101009 */ "CORS rule: the allowed origin can only contain one asterisk (*) wildcard.",
    /* 101010 */ "CORS rule: the max age in seconds must be between 0 and 999999999.",
    /* 101011 */ "The logging prefix is invalid, it must be 1-32 characters beginning with a letter.",
    /* 101012 */ "The storage capacity must be greater than or equal to -1.",
    /* 101013 */ "The index document of the bucket web site is invalid, it must not be empty or contain a slash.",
    /* 101014 */ "The error document of the bucket web site is invalid, it must not be empty.",
    /* 101015 */ "The index document and the error document of the bucket web site must both use a valid suffix.",
    /* 101016 */ "Request body is null.",
    /* 101017 */ "Request body is in fail state. Logical error on i/o operation.",
    /* 101018 */ "Request body is in bad state. Read/writing error on i/o operation.",
    /* 101019 */ "The multipart part list is empty.",
    /* 101020 */ "The multipart part size is invalid, it must be between 100KB and 5GB.",
    /* 101021 */ "The multipart part number is invalid, it must be between 1 and 10000.",
    /* 101022 */ "Lifecycle rules: one bucket can not have more than 1000 rules.",
    /* 101023 */ "Lifecycle rule: the rule has no action; set an expiration, a transition or an abort of multipart uploads.",
    /* 101024 */ "Lifecycle rule: the prefixes of two rules overlap.",
    /* 101025 */ "Lifecycle rule: the expiration must give either days or a date, not both.",
    /* 101026 */ "Lifecycle rule: the rule identifier is longer than 255 characters.",
    /* 101027 */ "Resumable upload: the upload file path is empty or invalid.",
    /* 101028 */ "Resumable upload: the upload file can not be opened.",
    /* 101029 */ "Resumable upload: the part size is invalid, it must be between 100KB and 5GB.",
    /* 101030 */ "Resumable upload: the thread count must be greater than zero.",
    /* 101031 */ "Resumable upload: the checkpoint folder does not exist or is not a folder.",
    /* 101032 */ "Resumable upload: the checkpoint record can not be read.",
    /* 101033 */ "Resumable upload: the checkpoint record does not match the upload file.",
    /* 101034 */ "Resumable upload: the checkpoint record can not be written.",
    /* 101035 */ "Resumable copy: the checkpoint record can not be read.",
    /* 101036 */ "Resumable copy: the checkpoint record does not match the source object.",
    /* 101037 */ "Resumable copy: the checkpoint record can not be written.",
    /* 101038 */ "Resumable download: the requested range is invalid.",
    /* 101039 */ "Resumable download: the target file path is empty or invalid.",
    /* 101040 */ "Resumable download: the target file path is a folder.",
    /* 101041 */ "Resumable download: the checkpoint record can not be read.",
    /* 101042 */ "Resumable download: the checkpoint record does not match the object.",
    /* 101043 */ "Resumable download: the temporary file can not be opened.",
    /* 101044 */ "Resumable download: the temporary file can not be renamed to the target file.",
    /* 101045 */ "The range values are invalid, the start must not be greater than the end.",
    /* 101046 */ "Live channel: the channel name is invalid.",
    /* 101047 */ "Live channel: the description is longer than 128 characters.",
    /* 101048 */ "Live channel: the channel type must be HLS.",
    /* 101049 */ "Live channel: the fragment duration must be between 1 and 100 seconds.",
    /* 101050 */ "Live channel: the fragment count must be between 1 and 100.",
    /* 101051 */ "Live channel: the playlist name is invalid, it must end in .m3u8 and be 6-128 characters long.",
    /* 101052 */ "Live channel: the status must be enabled or disabled.",
    /* 101053 */ "Live channel: the start and end time of the VOD playlist are invalid.",
    /* 101054 */ "Snapshot: the snapshot parameter is invalid.",
    /* 101055 */ "The time window is invalid, the start time must be before the end time.",
    /* 101056 */ "The maximum key count must be between 1 and 1000.",
    /* 101057 */ "Select object: the line range is invalid.",
    /* 101058 */ "Select object: the split range is invalid.",
    /* 101059 */ "Select object: the line range and the split range can not be used together.",
    /* 101060 */ "Select object: the expression type is not supported.",
    /* 101061 */ "Select object: the checksum of the response frame does not match.",
    /* 101062 */ "Select object: the input format is invalid.",
    /* 101063 */ "Select object: the output format is invalid.",
    /* 101064 */ "Select object: the input and output formats do not fit together.",
    /* 101065 */ "Object tags: an object can not have more than 10 tags.",
    /* 101066 */ "Object tags: the tag key is invalid, it must be 1-128 characters long.",
    /* 101067 */ "Object tags: the tag value is invalid, it must be at most 256 characters long.",
    /* 101068 */ "The wide-character file path is invalid.",
    /* 101069 */ "Wide-character file paths are not supported on this platform.",
};

// Dividing the array's size by that of one pointer gives the number of entries, so a dropped line,
// or a missing comma that joins two neighbouring literals into one, stops the build. It checks the
// count only; two swapped texts would still pass. The 70 is repeated as the bound in
// modelErrorMessage, and the two must change together: with 71 texts but the old bound, code
// 101070 would still get the text of entry 0.
static_assert(sizeof kMessages / sizeof kMessages[0] == 70, "one text per code 101000-101069");

}  // namespace

// Sorts a code into one of three cases. 101003 has its own text and yields entry 3; 101500 lies in
// the range without a text and yields entry 0; 0, 404 or 102000 lie outside and yield the
// "undefined" text. The result is never null and points to a string literal, so callers may keep
// the pointer and must not free it.
const char* modelErrorMessage(int code)
{
    // Both ends belong to the range: 101000 and 101999 pass, 100999 and 102000 do not. Testing
    // before the subtraction keeps the index from being negative.
    if (code < ARG_ERROR_START || code > ARG_ERROR_END)
        return "Model error, but undefined.";
    // After the range test this lies between 0 and 999, which is wider than the table.
    int index = code - ARG_ERROR_START;
    // Codes 101070 to 101999 are within the range but have no entry, so they share the general
    // text of code 101000. Without this step they would read past the end of the table.
    if (index >= 70)
        index = 0;
    // The index is now between 0 and 69.
    return kMessages[index];
}

}  // namespace CloudStore
