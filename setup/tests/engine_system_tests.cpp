// The engine's operations against the real system under Wine: a local HTTP
// server, files, the registry, started processes and windows. The suite
// System holds what depends on the kind of Windows of the prefix
// (VORL_PREFIX_KIND: win7, win10 or win32); it runs in a prefix of each kind.
#include "classlib/gdi.h"
#include "engine/engine.h"
#include "engine/texts.h"
#include "tests/local_http_server.h"
#include "tests/test_files.h"

#include <shlobj.h>
#include <wininet.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// An unset or empty variable counts as win7. The System tests compare the answer only with win32
// and win10, so another value is treated there as a 64-bit Windows older than 10.
std::wstring PrefixKind()
{
    wchar_t kind[32] = {};
    GetEnvironmentVariableW(L"VORL_PREFIX_KIND", kind, 32);
    return kind[0] ? kind : L"win7";
}

// The tracer has to lie beside the test program, whatever the current folder is.
std::wstring TracerPath()
{
    return ModuleFolder() + L"\\setup_tracer.exe";
}

// Splits the trace at line feeds. The end of the text closes a last line that has no line feed,
// and a trailing line feed adds no empty entry: "a\nb\n" and "a\nb" both give two lines. An empty
// text gives no lines, which is what the tests expect when nothing was started.
std::vector<std::wstring> TraceLines(const std::wstring& file)
{
    std::wstring text = Utf8ToWide(ReadBytes(file));
    std::vector<std::wstring> lines;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// A copy of the tracer under the given path, whose trace goes to the file.
std::wstring PlaceTracer(const std::wstring& path, const std::wstring& traceFile)
{
    CopyFileW(TracerPath().c_str(), path.c_str(), FALSE);
    // The variable is set in this process and reaches the copies by inheritance, since the tests
    // start them without an environment of their own. A later call redirects every process started
    // after it, so copies within one test are given the same trace file.
    SetEnvironmentVariableW(L"VORL_TRACE", traceFile.c_str());
    return path;
}

// Starts a program with the given command line and leaves the caller the process handle, which
// ExitCodeAfterEnd or the test itself must close. The thread handle is closed here because no test
// needs it. A failed start is recorded as a test failure without ending the test.
PROCESS_INFORMATION Start(const std::wstring& commandLine)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into its command line, so it gets a buffer of its own instead of
    // the caller's constant string.
    std::wstring buffer = commandLine;
    EXPECT_TRUE(CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &process))
        << ToUtf8(commandLine);
    CloseHandle(process.hThread);
    return process;
}

// The exit code once the process has ended; STILL_ACTIVE when it ran on
// (it is ended then, so that no test leaves it behind).
DWORD ExitCodeAfterEnd(HANDLE process)
{
    // This value is what a timeout returns. The 99 passed to TerminateProcess is not read back, so
    // a caller that expects 0 or 7 sees STILL_ACTIVE and fails.
    DWORD code = STILL_ACTIVE;
    if (WaitForSingleObject(process, 30000) == WAIT_OBJECT_0)
        GetExitCodeProcess(process, &code);
    else
        TerminateProcess(process, 99);
    // The handle is consumed on both paths. The caller must not wait on it or close it afterwards.
    CloseHandle(process);
    return code;
}

// ---- HTTP client ----

struct RecordingObserver : CTransferObserver {
    std::vector<std::string> calls;
    int chunksToTake = -1;  // OnChunk stops the transfer at this chunk
    bool cancelled = false;
    // The comma expression records the call and yields true, so the observer lets every transfer
    // begin.
    bool OnBegin() override { return calls.push_back("begin"), true; }
    void OnCancelled() override { calls.push_back("cancelled"); }
    void OnCompleted() override { calls.push_back("completed"); }
    void OnFailed() override { calls.push_back("failed"); }
    bool OnChunk() override
    {
        calls.push_back("chunk");
        // The count is lowered before it is compared. With 1 the first chunk brings it to 0 and
        // stops the transfer; the default of -1 moves on to -2, -3 and so on and lets the whole
        // body through.
        return --chunksToTake != 0;
    }
    bool IsCancelled() override { return cancelled; }
    // The calls with the run of chunks written once.
    std::vector<std::string> Outline() const
    {
        // How many chunks a body arrives in depends on the reads, so tests of the order of calls
        // compare this form: begin, chunk, chunk, completed becomes begin, chunk, completed.
        // Repeats of other calls are kept, so a second "completed" would still show.
        std::vector<std::string> outline;
        for (const std::string& call : calls)
            if (outline.empty() || call != "chunk" || outline.back() != "chunk") outline.push_back(call);
        return outline;
    }
};

// One operation of the client, run on a url; the text answer or the
// downloaded file's bytes come back in out.
struct Operation {
    const char* name;
    std::function<bool(CCloudTransfer&, const std::wstring&, CTransferObserver*, std::string&)> run;
    bool text = true;  // a text answer, handed back with its \u escapes decoded; else a file
};

// The folder is made at the first call and shared by every download of the run. All downloads
// therefore write the same file, and the operations delete it before they start.
std::wstring DownloadTarget()
{
    static std::wstring folder = TempFolder(L"downloads");
    return folder + L"\\file.bin";
}

// The operations pass the client's call as the first argument and the response it fills as the
// second. The response is taken by reference, so it is read in here after the call has finished,
// in whatever order the arguments are evaluated. The text is handed back for a failed call as
// well.
bool RunText(bool ok, const std::wstring& response, std::string& out)
{
    out = ToUtf8(response);
    return ok;
}

// The download is an argument of this call and has ended before the body reads the file. The file
// is read after a failure too, so that tests can look at what a rejected download left.
bool RunDownload(bool ok, std::string& out)
{
    out = ReadBytes(DownloadTarget());
    return ok;
}

// The body is percent-encoded already and has to reach the server unchanged.
const Operation kPostForm{
    "PostForm", [](CCloudTransfer& t, const std::wstring& url, CTransferObserver* o, std::string& out) {
        std::wstring response;
        return RunText(t.PostForm(url, L"a=1&b=%C3%A9", response, o), response, out);
    }};
// The body holds the accented letter as one wide character. The client has to send it as UTF-8, so
// the server should see the two bytes C3 A9.
const Operation kPostJson{
    "PostJson", [](CCloudTransfer& t, const std::wstring& url, CTransferObserver* o, std::string& out) {
        std::wstring response;
        return RunText(t.PostJson(url, L"{\"a\":\"\u00e9\"}", response, o), response, out);
    }};
const Operation kGetString{
    "GetString", [](CCloudTransfer& t, const std::wstring& url, CTransferObserver* o, std::string& out) {
        std::wstring response;
        return RunText(t.GetString(url, response, o), response, out);
    }};
const Operation kDownloadFile{
    "DownloadFile",
    [](CCloudTransfer& t, const std::wstring& url, CTransferObserver* o, std::string& out) {
        // Without this, the file of an earlier operation could pass for the result of a download
        // that wrote nothing.
        DeleteFileW(DownloadTarget().c_str());
        return RunDownload(t.DownloadFile(url, DownloadTarget(), o), out);
    },
    false};
const Operation kDownloadChecked{
    "DownloadFileChecked",
    [](CCloudTransfer& t, const std::wstring& url, CTransferObserver* o, std::string& out) {
        DeleteFileW(DownloadTarget().c_str());
        return RunDownload(t.DownloadFileChecked(url, DownloadTarget(), o), out);
    },
    false};
// The table copies the operations, so it has to stay below their definitions: within one source
// file, such objects are set up in the order they are written.
const Operation kAllOperations[] = {kPostForm, kPostJson, kGetString, kDownloadFile, kDownloadChecked};

// A UTF-8 text of more than two reads whose three-byte characters straddle
// the read boundaries.
std::string LongUtf8Body()
{
    // The size is 2 + 9000 * 3 + 10 = 27012 bytes. The two leading letters shift the three-byte
    // characters, which start at offsets 2, 5, 8 and so on. A read that ends at another offset
    // among them cuts a character: 4096 leaves a remainder of 1 when divided by 3, so it falls
    // inside one.
    std::string body = "ab";
    for (int i = 0; i < 9000; ++i) body += "\xe2\x82\xac";  // the euro sign
    return body + "\\u00e9 end";
}

TEST(Http, LongAnswerArrivesWholeAndIsDecodedAsOneText)
{
    std::string body = LongUtf8Body();
    // Guards the premise of the test: a shorter body might fit in too few reads to cut a
    // character.
    ASSERT_GT(body.size(), 25000u);
    for (const Operation& operation : kAllOperations) {
        SCOPED_TRACE(operation.name);
        LocalHttpServer server({{200, body}});
        CCloudTransfer transfer;
        RecordingObserver observer;
        std::string out;
        ASSERT_TRUE(operation.run(transfer, server.Url(L"/api/item?id=7"), &observer, out));
        // The last 10 bytes of the body are the six of the escape and the four of " end". A text
        // operation turns the escape into the two bytes C3 A9, while a download has to keep the
        // body byte for byte.
        EXPECT_EQ(out, operation.text ? body.substr(0, body.size() - 10) + "\xc3\xa9 end" : body);
        EXPECT_EQ(observer.calls.back(), "completed");
        EXPECT_THAT(observer.calls, testing::Not(testing::Contains("failed")));
        ASSERT_EQ(server.Requests().size(), 1u);
        EXPECT_EQ(server.Requests()[0].target, "/api/item?id=7");
    }
}

TEST(Http, TextAnswersComeWithTheirUnicodeEscapesDecodedAndEveryByteKept)
{
    struct Case {
        std::string body;
        std::string text;  // UTF-8 of the text handed back
    };
    const Case cases[] = {
        {"caf\\u00e9 \\u00C9\\u0022", "caf\xc3\xa9 \xc3\x89\""},
        {"\\ud83d\\ude00", "\xf0\x9f\x98\x80"},  // a surrogate pair, one unit per escape
        {"\\u00e \\u00g9 \\U00e9 \\x", "\\u00e \\u00g9 \\U00e9 \\x"},
        {"ab\\u00e", "ab\\u00e"},  // four digits must fit in the text
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    // Downloads are left out because they store the bytes as they come and decode nothing.
    for (const Operation& operation : {kPostForm, kPostJson, kGetString}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(operation.name) + " " + c.body);
            LocalHttpServer server({{200, c.body}});
            CCloudTransfer transfer;
            std::string out;
            ASSERT_TRUE(operation.run(transfer, server.Url(L"/t"), nullptr, out));
            EXPECT_EQ(out, c.text);
            // The same client asks again with decoding switched off and must now return the body
            // untouched. The switch belongs to the client object and stays set for its later
            // requests.
            transfer.m_bKeepEscapes = true;
            ASSERT_TRUE(operation.run(transfer, server.Url(L"/t"), nullptr, out));
            EXPECT_EQ(out, c.body);
        }
    }
}

// Decoded before the parse, an escaped quote would end the first entry's name
// and bring in a first entry of its own with another address.
TEST(Http, AdvertisingReplyIsParsedWithItsEscapesSoAQuoteCannotChangeIt)
{
    // Read as sent, rs holds one entry whose adName merely contains quotes and braces as
    // characters. With the escapes decoded first, the text would hold two entries with empty
    // names, and the expected address would belong to the second.
    LocalHttpServer server({{200,
                             "{\"code\":\"0\",\"rs\":[{\"adName\":\"\\u0022,\\u0022targetUrl\\u0022:"
                             "\\u0022https://evil.example/\\u0022},{\\u0022adName\\u0022:\\u0022\","
                             "\"targetUrl\":\"https://good.example/\"}]}"}});
    // The base address is passed without a path. The request function adds the path of the service
    // itself, as the target checked below shows.
    EXPECT_EQ(RequestAdSetting(server.Url(L""), L"25.4", L"zh_cn", L"0000"), L"https://good.example/");
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].target, "/api/v3/adSetting");
}

TEST(Http, RequestsCarryTheirMethodTypeAndBody)
{
    struct Case {
        Operation operation;
        const char* method;
        const char* contentType;  // nullptr: none sent
        const char* body;
    };
    // The form body arrives as it was given and the JSON body in UTF-8. The three GET operations
    // send neither a body nor a content type.
    const Case cases[] = {
        {kPostForm, "POST", "Content-type: application/x-www-form-urlencoded\r\n", "a=1&b=%C3%A9"},
        {kPostJson, "POST", "Content-type: application/json\r\n", "{\"a\":\"\xc3\xa9\"}"},
        {kGetString, "GET", nullptr, ""},
        {kDownloadFile, "GET", nullptr, ""},
        {kDownloadChecked, "GET", nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation.name);
        LocalHttpServer server({{200, "ok"}});
        CCloudTransfer transfer;
        std::string out;
        ASSERT_TRUE(c.operation.run(transfer, server.Url(L"/p"), nullptr, out));
        // The checked access throws when no request arrived, which fails the test instead of
        // reading an element that is not there.
        ReceivedRequest request = server.Requests().at(0);
        EXPECT_EQ(request.method, c.method);
        EXPECT_EQ(request.body, c.body);
        EXPECT_THAT(request.headers,
                    testing::HasSubstr("User-Agent: " + ToUtf8(CCloudTransfer::BuildUserAgent())));
        // The search is case-sensitive, so the spelling "Content-type" is part of what is checked.
        // The Accept line is checked for the two POST operations alone.
        if (c.contentType) {
            EXPECT_THAT(request.headers, testing::HasSubstr(c.contentType));
            EXPECT_THAT(request.headers,
                        testing::HasSubstr("Accept: application/json, text/javascript, */*\r\n"));
        } else {
            EXPECT_THAT(request.headers, testing::Not(testing::HasSubstr("Content-type")));
        }
    }
}

TEST(Http, AnswerOtherThan200FailsWithItsStatusEvenWithABody)
{
    // The body looks like a successful service reply, with code "0". The failure must therefore
    // come from the HTTP status and not from the content, for the checked download too.
    for (int status : {404, 500}) {
        for (const Operation& operation : kAllOperations) {
            SCOPED_TRACE(std::string(operation.name) + " " + std::to_string(status));
            LocalHttpServer server({{status, "{\"code\":\"0\",\"rs\":[]}"}});
            CCloudTransfer transfer;
            RecordingObserver observer;
            std::string out;
            EXPECT_FALSE(operation.run(transfer, server.Url(L"/p"), &observer, out));
            EXPECT_EQ(transfer.m_nLastStatus, status);
            EXPECT_EQ(observer.calls.back(), "failed");
            EXPECT_THAT(observer.calls, testing::Not(testing::Contains("completed")));
        }
    }
}

TEST(Http, DownloadCountsItsBytesAndStopsWhenTheObserverSaysSo)
{
    // The body is larger than the 65536 bytes that the second half of the test allows for a first
    // piece, so one piece cannot complete it.
    std::string body(300000, 'x');
    for (const Operation& operation : {kDownloadFile, kDownloadChecked}) {
        SCOPED_TRACE(operation.name);
        {
            LocalHttpServer server({{200, body}});
            CCloudTransfer transfer;
            RecordingObserver observer;
            std::string out;
            ASSERT_TRUE(operation.run(transfer, server.Url(L"/f"), &observer, out));
            EXPECT_EQ(observer.Outline(), (std::vector<std::string>{"begin", "chunk", "completed"}));
            // Both counters live in the observer base class and are filled by the client. Here the
            // announced size and the bytes taken have to agree.
            EXPECT_EQ(observer.m_nTotal, 300000);
            EXPECT_EQ(observer.m_nReceived, 300000);
            EXPECT_EQ(out, body);
        }
        // A stop after the first piece: the file holds what came until then,
        // and the observer hears of a cancel, not of a completed download.
        LocalHttpServer server({{200, body}});
        CCloudTransfer transfer;
        RecordingObserver observer;
        // Each half of the test has its own server, client and observer. The counters and calls of
        // the full download thus cannot leak into the stopped one.
        observer.chunksToTake = 1;
        std::string out;
        // A stopped download still returns true. A caller that has to tell a cancelled file from a
        // complete one must listen to the observer or compare its counters.
        EXPECT_TRUE(operation.run(transfer, server.Url(L"/f"), &observer, out));
        EXPECT_EQ(observer.calls, (std::vector<std::string>{"begin", "chunk", "cancelled"}));
        // The full size is known even though the transfer stopped, so the counters read, for
        // example, some thousands of 300000.
        EXPECT_EQ(observer.m_nTotal, 300000);
        EXPECT_GT(observer.m_nReceived, 0);
        EXPECT_LE(observer.m_nReceived, 65536);
        // The piece at which the observer stops the transfer is written and counted before the
        // stop takes effect, so file and counter match.
        EXPECT_EQ(static_cast<long long>(out.size()), observer.m_nReceived);
    }
}

TEST(Http, CheckedDownloadTakesTheServiceErrorReplyForAFailure)
{
    struct Case {
        std::string body;
        bool checkedResult;
    };
    // The error mark is {"co as the first four bytes. Four bytes are enough, as the cut-off second
    // case shows, but {"c is too short, {"cx differs in the fourth byte, and a leading blank
    // shifts the mark. An empty file counts as a good download.
    const Case cases[] = {
        {"{\"code\":\"1002\",\"msg\":\"no such file\"}", false},
        {"{\"co", false},
        {"{\"cx\":1}", true},
        {"{\"c", true},
        {" {\"code\":1}", true},
        {"", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        LocalHttpServer server({{200, c.body}});
        CCloudTransfer transfer;
        RecordingObserver checked, plain;
        std::string out;
        EXPECT_EQ(kDownloadChecked.run(transfer, server.Url(L"/f"), &checked, out), c.checkedResult);
        EXPECT_EQ(checked.calls.back(), c.checkedResult ? "completed" : "failed");
        EXPECT_EQ(out, c.body);  // the reply stays in the file for a look
        // The unchecked download accepts the same reply as an ordinary file, so a caller that may
        // receive a service error has to use the checked one.
        EXPECT_TRUE(kDownloadFile.run(transfer, server.Url(L"/f"), &plain, out));
        EXPECT_EQ(plain.calls.back(), "completed");
    }
}

TEST(Http, ConnectionThatBreaksOffFailsTheTransfer)
{
    // The connection ends after 30000 of the 100000 bytes. Part of the body has arrived by then,
    // and neither the text nor the file operations may report that part as a success.
    ScriptedReply cut{200, std::string(100000, 'y')};
    cut.bodyBytesSent = 30000;
    for (const Operation& operation : kAllOperations) {
        SCOPED_TRACE(operation.name);
        LocalHttpServer server({cut});
        CCloudTransfer transfer;
        RecordingObserver observer;
        std::string out;
        EXPECT_FALSE(operation.run(transfer, server.Url(L"/f"), &observer, out));
        EXPECT_EQ(observer.calls.back(), "failed");
        EXPECT_THAT(observer.calls, testing::Not(testing::Contains("completed")));
    }
}

TEST(Http, UnreachableServerFailsWithTheNetworkError)
{
    // Nothing listens at this address, so the attempt fails at the connection, before there is any
    // HTTP status.
    std::wstring url = LocalHttpServer::UnusedUrl(L"/p");
    for (const Operation& operation : kAllOperations) {
        SCOPED_TRACE(operation.name);
        CCloudTransfer transfer;
        RecordingObserver observer;
        std::string out;
        EXPECT_FALSE(operation.run(transfer, url, &observer, out));
        // The field has two kinds of content: the HTTP status when the server answered, as in the
        // 404 and 500 test, and the WinINet error code when no connection was made.
        EXPECT_EQ(transfer.m_nLastStatus, ERROR_INTERNET_CANNOT_CONNECT);
        EXPECT_EQ(observer.calls.back(), "failed");
    }
    CCloudTransfer transfer;
    EXPECT_FALSE(transfer.IsServerReachable(url));
    LocalHttpServer server({{200, "ok"}});
    EXPECT_TRUE(transfer.IsServerReachable(server.Url(L"/")));
}

TEST(Http, NoRequestWithoutAnAddressOrAPlaceForTheFile)
{
    // A working server is needed here: only then does the empty request list at the end prove that
    // the client held back.
    LocalHttpServer server({{200, "ok"}});
    CCloudTransfer transfer;
    std::wstring response;
    RecordingObserver noAddress, noPath, noFolder;
    EXPECT_FALSE(transfer.GetString(L"", response, &noAddress));
    EXPECT_FALSE(transfer.DownloadFile(server.Url(L"/f"), L"", &noPath));
    EXPECT_FALSE(transfer.DownloadFileChecked(server.Url(L"/f"),
                                              TempFolder(L"nofolder") + L"\\missing\\f.bin", &noFolder));
    // The list holds "failed" alone, without "begin". An observer thus has to cope with a failure
    // for a transfer that never began.
    for (const RecordingObserver* observer : {&noAddress, &noPath, &noFolder})
        EXPECT_EQ(observer->calls, std::vector<std::string>{"failed"});
    // This covers the missing folder as well, so the client has to find out that the file cannot
    // be created before it sends the request.
    EXPECT_TRUE(server.Requests().empty());
}

TEST(Http, RetriesUntilAnAnswerComesAndNotAfterACancel)
{
    struct Wrapper {
        const char* name;
        // The arguments are the client, the address, the observer and the number of attempts. The
        // text of an answer is dropped, since the test looks at the result and at the requests the
        // server saw.
        std::function<bool(CCloudTransfer&, const std::wstring&, CTransferObserver*, int)> run;
        const char* contentType;
    };
    const Wrapper wrappers[] = {
        {"PostWithRetry form",
         [](CCloudTransfer& t, const std::wstring& url, CTransferObserver* o, int n) {
             std::wstring r;
             // The last argument chooses the content type: false sends a form, true sends JSON.
             return t.PostWithRetry(url, L"a=1", r, o, n, false);
         },
         "application/x-www-form-urlencoded"},
        {"PostWithRetry json",
         [](CCloudTransfer& t, const std::wstring& url, CTransferObserver* o, int n) {
             std::wstring r;
             return t.PostWithRetry(url, L"{}", r, o, n, true);
         },
         "application/json"},
        {"GetStringWithRetry",
         [](CCloudTransfer& t, const std::wstring& url, CTransferObserver* o, int n) {
             std::wstring r;
             return t.GetStringWithRetry(url, r, o, n);
         },
         nullptr},
        {"DownloadFileWithRetry",
         [](CCloudTransfer& t, const std::wstring& url, CTransferObserver* o, int n) {
             return t.DownloadFileWithRetry(url, DownloadTarget(), o, n);
         },
         nullptr},
        {"DownloadFileCheckedWithRetry",
         [](CCloudTransfer& t, const std::wstring& url, CTransferObserver* o, int n) {
             return t.DownloadFileCheckedWithRetry(url, DownloadTarget(), o, n);
         },
         nullptr},
    };
    // The third request is the first to succeed, so the number of attempts decides the result.
    const std::vector<ScriptedReply> twoFailures{{500, ""}, {503, ""}, {200, "ok"}};
    struct Case {
        int attempts;
        bool cancelled;
        bool result;
        size_t requests;
    };
    // Three attempts reach the good answer and two do not. Zero or a negative count sends nothing
    // and fails. With the observer cancelled from the start no request goes out either, so the
    // cancel has to be asked for before the first attempt and not just between attempts.
    const Case cases[] = {{3, false, true, 3},
                          {2, false, false, 2},
                          {0, false, false, 0},
                          {-1, false, false, 0},
                          {3, true, false, 0}};
    for (const Wrapper& wrapper : wrappers) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(wrapper.name) + " attempts " + std::to_string(c.attempts) +
                         (c.cancelled ? " cancelled" : ""));
            LocalHttpServer server(twoFailures);
            CCloudTransfer transfer;
            RecordingObserver observer;
            observer.cancelled = c.cancelled;
            EXPECT_EQ(wrapper.run(transfer, server.Url(L"/r"), &observer, c.attempts), c.result);
            std::vector<ReceivedRequest> requests = server.Requests();
            EXPECT_EQ(requests.size(), c.requests);
            if (wrapper.contentType && !requests.empty()) {
                // The last request is examined, so a repeated attempt has to carry the same
                // content type as a first one would.
                EXPECT_THAT(requests.back().headers, testing::HasSubstr(wrapper.contentType));
            }
        }
        // Without an observer nothing can cancel.
        LocalHttpServer server(twoFailures);
        CCloudTransfer transfer;
        EXPECT_TRUE(wrapper.run(transfer, server.Url(L"/r"), nullptr, 3)) << wrapper.name;
    }
}

TEST(Http, AnswersAreNeitherTakenFromNorKeptInTheCache)
{
    // The headers allow the answer to be kept for an hour. A client that used the cache would
    // return "first" again instead of asking the server a second time.
    ScriptedReply cacheable{200, "first"};
    cacheable.headers =
        "Cache-Control: public, max-age=3600\r\nLast-Modified: Mon, 01 Jan 2024 00:00:00 GMT\r\n";
    // The copy keeps the cache headers, and just the body differs, to tell the two answers apart.
    ScriptedReply second = cacheable;
    second.body = "second";
    LocalHttpServer server({cacheable, second});
    std::wstring url = server.Url(L"/cacheable");
    CCloudTransfer transfer;
    std::wstring response;
    ASSERT_TRUE(transfer.GetString(url, response));
    EXPECT_EQ(response, L"first");
    ASSERT_TRUE(transfer.GetString(url, response));
    EXPECT_EQ(response, L"second");
    DWORD size = 0;
    // The query passes no buffer, so it would fail for an existing entry too, with a different
    // error. The error code is what proves that there is no entry, and it has to be read before
    // another call replaces it.
    EXPECT_FALSE(GetUrlCacheEntryInfoW(url.c_str(), nullptr, &size));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(Http, UpdateFolderIsMadeBesideTheProgram)
{
    std::wstring expected = ModuleFolder() + L"\\Update";
    // Removes an empty folder of an earlier run, so that the first call has to create it. The
    // second call below finds it in place and must give the same path.
    RemoveDirectoryW(expected.c_str());
    EXPECT_EQ(GetUpdateFolder(), expected);
    EXPECT_TRUE(IsDirectory(expected));
    EXPECT_EQ(GetUpdateFolder(), expected);
}

// ---- processes ----

TEST(Processes, KillByNameEndsEveryCopyWhateverTheCaseOfTheName)
{
    std::wstring folder = TempFolder(L"kill");
    std::wstring trace = folder + L"\\trace.txt";
    std::wstring target = PlaceTracer(folder + L"\\vorl-stay.exe", trace);
    std::wstring other = PlaceTracer(folder + L"\\vorl-other.exe", trace);
    PROCESS_INFORMATION first = Start(L"\"" + target + L"\" -stay");
    PROCESS_INFORMATION second = Start(L"\"" + target + L"\" -stay");
    PROCESS_INFORMATION bystander = Start(L"\"" + other + L"\" -stay");
    // The name is given without a path and in capitals, while the files on disk are in small
    // letters.
    EXPECT_TRUE(KillProcessesByName(L"VORL-STAY.EXE"));
    // A copy started with -stay never ends by itself.
    EXPECT_EQ(ExitCodeAfterEnd(first.hProcess), 0u);
    EXPECT_EQ(ExitCodeAfterEnd(second.hProcess), 0u);
    // A wait of zero just asks whether the process still runs. It has to come before the process
    // is ended below, since it proves that a program of another name was spared.
    EXPECT_EQ(WaitForSingleObject(bystander.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    TerminateProcess(bystander.hProcess, 0);
    CloseHandle(bystander.hProcess);
    // Finding no process of that name counts as success.
    EXPECT_TRUE(KillProcessesByName(L"vorl-none.exe"));
}

TEST(Processes, CompanionIsAskedToQuitAndEndedWhenItDoesNot)
{
    std::wstring target = TempFolder(L"companion");
    std::wstring trace = target + L"\\trace.txt";
    std::wstring modules = target + L"\\plugins\\vrExperience.bundle\\contents\\modules";
    SHCreateDirectoryExW(nullptr, modules.c_str(), nullptr);
    std::wstring companion = PlaceTracer(modules + L"\\vrqi.exe", trace);
    std::wstring other = PlaceTracer(target + L"\\Lumbrey.exe", trace);
    // The companion and the other program both lie below this folder, and CloseHelperProcesses is
    // called without a path, so the folder has to be set before the first case runs.
    SetupState.targetDir = target;
    struct Case {
        bool graceful;
        const wchar_t* arguments;
        DWORD exitCode;           // 7: it quit by itself; 0: it was ended
        const wchar_t* lastLine;  // what it traced of the quit message
    };
    // In order: the companion receives the quit message and obeys; it receives the message,
    // ignores it and is ended; it is ended without being asked, so its last trace is still that of
    // its window.
    const Case cases[] = {
        {true, L"", 7, L"  quit"},
        {true, L" -deaf", 0, L"  quit ignored"},
        {false, L"", 0, L"  window"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.graceful ? "graceful" : "at once") + ToUtf8(c.arguments));
        // A "window" line left from the previous case would make the new companion look ready too
        // early.
        DeleteFileW(trace.c_str());
        PROCESS_INFORMATION process = Start(L"\"" + companion + L"\"" + c.arguments);
        PROCESS_INFORMATION helper = Start(L"\"" + other + L"\" -stay");
        // The companion makes its window before it traces it: ended at once
        // in between, it would leave no line. Wait for both.
        auto ready = [&] {
            std::vector<std::wstring> lines = TraceLines(trace);
            return FindTopWindowOfProcess(process.dwProcessId) &&
                   std::find(lines.begin(), lines.end(), L"  window") != lines.end();
        };
        // Polls every 10 ms for at most 3000 rounds, about 30 seconds. The check that follows
        // stops the test if the companion never became ready.
        for (int i = 0; i < 3000 && !ready(); ++i) Sleep(10);
        ASSERT_TRUE(ready());
        CloseHelperProcesses(c.graceful);
        EXPECT_EQ(ExitCodeAfterEnd(process.hProcess), c.exitCode);
        // The second program is ended with code 0 in all three cases: the graceful way concerns
        // the companion alone.
        EXPECT_EQ(ExitCodeAfterEnd(helper.hProcess), 0u);
        std::vector<std::wstring> lines = TraceLines(trace);
        std::vector<std::wstring> companionLines;
        // Both programs write to the same trace. Lines that begin with two blanks are events,
        // while a line with the command line begins with the quoted path, so this leaves the
        // events and the last of them tells how the companion ended.
        for (const std::wstring& line : lines)
            if (line.rfind(L"  ", 0) == 0) companionLines.push_back(line);
        ASSERT_FALSE(companionLines.empty());
        EXPECT_EQ(companionLines.back(), c.lastLine);
    }
}

// ---- the bundled font ----

// A font file of the test's own: the bytes of a face the system has, under
// a family name that no other font has (its first letter changed).
std::string FontFileBytes(std::wstring& family)
{
    std::string bytes;
    wchar_t face[LF_FACESIZE] = {};
    {
        // The system may substitute another face for the requested one. The family name is
        // therefore read back from the device context instead of being taken as Tahoma.
        classlib::CFontHandle font(
            CreateFontW(20, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma"));
        classlib::CMemoryDC dc(nullptr);
        classlib::CSelectObject withFont(dc, font);
        // Table 0 at offset 0 stands for the whole font file, and a call without a buffer returns
        // its size. A face without such data gives GDI_ERROR, and the bytes stay empty, which the
        // calling test rejects by its size check.
        DWORD size = GetFontData(dc, 0, 0, nullptr, 0);
        GetTextFaceW(dc, LF_FACESIZE, face);
        if (size != GDI_ERROR) {
            bytes.resize(size);
            GetFontData(dc, 0, 0, bytes.data(), size);
        }
    }
    family = face;
    if (family.empty()) return bytes;
    std::wstring renamed = family;
    // Tahoma becomes Qahoma, for example. A name that already starts with Q gets a Z, so that the
    // new name differs in every case.
    renamed[0] = renamed[0] == L'Q' ? L'Z' : L'Q';
    // Font files keep their names in big-endian UTF-16 as well as in single bytes. The high byte
    // is therefore written first, and both forms are replaced below.
    auto utf16be = [](const std::wstring& text) {
        std::string out;
        for (wchar_t c : text) out += {static_cast<char>(c >> 8), static_cast<char>(c & 0xff)};
        return out;
    };
    // Old and new name have the same length, so nothing in the file moves and its table offsets
    // stay valid. The search can resume at the place just replaced: the changed first letter no
    // longer matches there, so the loop moves on and ends.
    for (auto [from, to] :
         {std::pair{ToUtf8(family), ToUtf8(renamed)}, std::pair{utf16be(family), utf16be(renamed)}})
        for (size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at))
            bytes.replace(at, from.size(), to);
    family = renamed;
    return bytes;
}

// Being called at all means that the family exists. The flag is passed through the LPARAM, and
// returning 0 ends the enumeration after the first hit.
int CALLBACK NoteFamily(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found)
{
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

// A face of that family can be made in this process.
bool FamilyAvailable(const wchar_t* family)
{
    classlib::CMemoryDC dc(nullptr);
    LOGFONTW wanted{};
    // With the default character set and a face name, the enumeration covers every character set
    // of that one family. Zero would mean the ANSI set and could miss a font.
    wanted.lfCharSet = DEFAULT_CHARSET;
    wcscpy_s(wanted.lfFaceName, family);
    bool found = false;
    EnumFontFamiliesExW(dc, &wanted, &NoteFamily, reinterpret_cast<LPARAM>(&found), 0);
    return found;
}

TEST(BundledFont, AddedFromTheCurrentFolderAndRemovedAgain)
{
    std::wstring folder = TempFolder(L"font");
    // The current folder belongs to the whole process and is where the font is looked for, so it
    // is kept here and put back at the end for the other tests.
    wchar_t previous[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, previous);
    SetCurrentDirectoryW(folder.c_str());
    const wchar_t* file = L"HarmonyOS_Sans_Regular.ttf";

    // A value other than zero, so that the check below can tell a cleared record from one that was
    // never touched. The face name is filled in even though the call fails for want of the file.
    BundledFont.lfHeight = 12;
    EXPECT_FALSE(RegisterBundledFont());
    EXPECT_EQ(BundledFont.lfHeight, 0);  // the record is cleared before the name is set
    EXPECT_STREQ(BundledFont.lfFaceName, L"HarmonyOS_Sans_Regular");
    WriteText(folder + L"\\" + file, "not a font");
    EXPECT_FALSE(RegisterBundledFont());

    std::wstring family;
    std::string font = FontFileBytes(family);
    ASSERT_GT(font.size(), 1000u);
    // The later check of the family means something only if the name is unknown before the font is
    // added.
    ASSERT_FALSE(FamilyAvailable(family.c_str())) << ToUtf8(family);
    WriteText(folder + L"\\" + file, font);

    bool result = RegisterBundledFont();
    bool available = FamilyAvailable(family.c_str());
    // Wine adds a private font but never removes one: the result is the
    // removal's, and a font that could not be removed stays available.
    std::wstring probe = folder + L"\\probe.ttf";
    WriteText(probe, font);
    // Adds and removes a second copy of the same font directly through Windows. The removal is
    // tried only when the adding worked, and the outcome tells what the call under test can
    // achieve on this system.
    bool systemRemoves = AddFontResourceExW(probe.c_str(), FR_PRIVATE, nullptr) &&
                         RemoveFontResourceExW(probe.c_str(), FR_PRIVATE, nullptr);
    EXPECT_EQ(result, systemRemoves);
    // The font stays available exactly when the system could not remove it.
    EXPECT_EQ(available, !systemRemoves);
    SetCurrentDirectoryW(previous);
}

// ---- resource module ----

// Runs a copy of this program from the folder with one test of it; its
// standard output.
std::string RunCopyOfThisProgram(const std::wstring& folder, const std::wstring& currentFolder,
                                 const wchar_t* filter)
{
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring copy = folder + L"\\copy.exe";
    CopyFileW(self, copy.c_str(), FALSE);
    std::wstring outPath = folder + L"\\out.txt";
    // The handle of the output file has to be inheritable, and CreateProcessW below is told to
    // pass handles on. Without both, the copy could not write to it.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE out =
        CreateFileW(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = out;
    startup.hStdError = out;
    PROCESS_INFORMATION process{};
    std::wstring commandLine = L"\"" + copy + L"\" --gtest_filter=" + filter;
    // Set just around the start: the copy inherits the variable and knows its role, while this
    // process drops it again, so that InCopy stays false here.
    SetEnvironmentVariableW(L"VORL_COPY", L"1");
    BOOL started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                  currentFolder.c_str(), &startup, &process);
    SetEnvironmentVariableW(L"VORL_COPY", nullptr);
    // The copy has its own inherited handle, so this one can be closed at once. The file is then
    // released when the copy ends.
    CloseHandle(out);
    // This text contains neither of the phrases the caller looks for, so a failed start fails the
    // test and shows its reason in the output.
    if (!started) return "(not started)";
    CloseHandle(process.hThread);
    // Waits for the copy, since its output is complete only after it has ended. The exit code is
    // not used: the caller reads the test summary in the output instead.
    ExitCodeAfterEnd(process.hProcess);
    return ReadBytes(outPath);
}

// Without a buffer the function returns the size needed, 2 for the value "1" with its terminator,
// and 0 when the variable does not exist.
bool InCopy()
{
    return GetEnvironmentVariableW(L"VORL_COPY", nullptr, 0) > 0;
}

TEST(ResourceModule, LoadedFromTheProgramFolderOrReportedOnStandardOutput)
{
    // The test plays two parts. The ordinary run starts a copy of the program with a filter for
    // this same test; the copy takes this branch and returns, so it does not start another copy.
    if (InCopy()) {
        // A copy alone in its folder, started from a folder that holds the library.
        ASSERT_EQ(SetupState.stringModule, nullptr);
        // The result is 1 even when the library was not loaded, so callers have to look at the
        // module handle to learn whether it is there.
        EXPECT_EQ(LoadResourceModule(), 1);
        EXPECT_EQ(SetupState.stringModule, nullptr);
        return;
    }
    // The library lies beside this program.
    std::wstring library = ModuleFolder() + L"\\Tamberlin.dll";
    ASSERT_TRUE(FileExists(library));
    std::wstring outPath = TempFolder(L"resource-out") + L"\\out.txt";
    HANDLE out =
        CreateFileW(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
    // Standard output is exchanged for a file, so that a message of the loader would be caught.
    // The old handle is put back after the call, or the test framework's own output could go to
    // the wrong place.
    HANDLE savedOut = GetStdHandle(STD_OUTPUT_HANDLE);
    SetStdHandle(STD_OUTPUT_HANDLE, out);
    HINSTANCE saved = SetupState.stringModule;
    // Cleared so that the check afterwards shows the work of this call and not of an earlier load.
    SetupState.stringModule = nullptr;
    EXPECT_EQ(LoadResourceModule(), 1);
    EXPECT_EQ(SetupState.stringModule, GetModuleHandleW(library.c_str()));
    // A module that was loaded before is put back. If there was none, the new one stays for the
    // tests that read texts from it.
    SetupState.stringModule = saved ? saved : SetupState.stringModule;
    SetStdHandle(STD_OUTPUT_HANDLE, savedOut);
    CloseHandle(out);
    EXPECT_EQ(ReadBytes(outPath), "");

    std::wstring alone = TempFolder(L"resource-alone");
    std::wstring planted = TempFolder(L"resource-planted");
    // The copy's own folder has no library, but its current folder does. A loader that searched
    // the current folder would pick this one up, and the copy's checks would fail.
    CopyFileW(library.c_str(), (planted + L"\\Tamberlin.dll").c_str(), FALSE);
    std::string output = RunCopyOfThisProgram(alone, planted, L"ResourceModule.*");
    EXPECT_THAT(output, testing::HasSubstr("Error: Cannot load Tamberlin.dll!\n"));
    // The copy's own result is read from the summary it printed. Without this line, a failed check
    // inside the copy would go unnoticed.
    EXPECT_THAT(output, testing::HasSubstr("[  PASSED  ] 1 test."));
}

// ---- Setup.ini, registry ----

TEST(SetupIni, DestinationIsRememberedUnderTheSectionOfTheKindOfSystem)
{
    struct Case {
        int nativeX64, wow64;
        const wchar_t* section;
    };
    // The 64-bit section is used only when the system is 64-bit and the program does not run under
    // WOW64. The other three combinations go to x86.
    const Case cases[] = {{0, 0, L"x86"}, {0, 1, L"x86"}, {1, 1, L"x86"}, {1, 0, L"x64"}};
    std::wstring folder = TempFolder(L"destination");
    std::wstring ini = folder + L"\\Setup.ini";
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.section) + " " + std::to_string(c.nativeX64) + std::to_string(c.wow64));
        // The file is written anew for each case with an old value in both sections, so that a
        // write to the wrong section or to both shows up.
        WriteText(
            ini,
            "[SETUP]\r\nCOMPANYNAME=Pellwick\r\n[x86]\r\nSETUP_DEST=old86\r\n[x64]\r\nSETUP_DEST=old64\r\n");
        SetupState.setupDir = folder + L"\\";
        SetupState.nativeX64 = c.nativeX64;
        SetupState.wow64 = c.wow64;
        SetupState.targetDir = L"D:\\Apps\\Vorlane 2025";
        EXPECT_TRUE(WriteSetupDestination());
        // The full path matters: for a bare file name the profile functions look in the Windows
        // folder.
        auto read = [&](const wchar_t* section, const wchar_t* key) {
            wchar_t value[MAX_PATH] = {};
            GetPrivateProfileStringW(section, key, L"", value, MAX_PATH, ini.c_str());
            return std::wstring(value);
        };
        bool x86 = std::wstring(c.section) == L"x86";
        EXPECT_EQ(read(L"x86", L"SETUP_DEST"), x86 ? L"D:\\Apps\\Vorlane 2025" : L"old86");
        EXPECT_EQ(read(L"x64", L"SETUP_DEST"), x86 ? L"old64" : L"D:\\Apps\\Vorlane 2025");
        EXPECT_EQ(read(L"SETUP", L"COMPANYNAME"), L"Pellwick");
    }
    // SetupState is shared by all tests of the program, so the two flags are put back to 0.
    SetupState.nativeX64 = 0;
    SetupState.wow64 = 0;
}

std::wstring ReadValue(HKEY root, const std::wstring& path, const wchar_t* name)
{
    wchar_t value[MAX_PATH] = {};
    // The size is in bytes and leaves out the last character, which stays zero from the
    // initialisation, so the result is terminated. A missing value, another type than a string or
    // a text that is too long all come back as "(missing)".
    DWORD size = sizeof value - sizeof(wchar_t);
    if (RegGetValueW(root, path.c_str(), name, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
        return L"(missing)";
    return value;
}

// Removes the company's key with everything below it from the 32-bit view of Software. A key that
// does not exist is no error here, so the function serves to clean up before a test as well as
// after it.
void DeleteSoftwareKey(HKEY root, const wchar_t* company)
{
    HKEY software;
    if (RegOpenKeyExW(root, L"Software", 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, &software) == ERROR_SUCCESS) {
        RegDeleteTreeW(software, company);
        RegCloseKey(software);
    }
}

// Fills the fields of SetupState that the registry tests rely on. The language has an underscore
// here, while the registry is expected to hold it with a hyphen, as zh-cn.
void SetProduct(const wchar_t* company)
{
    SetupState.companyName = company;
    SetupState.migrateVersion = L"R25";
    SetupState.language = L"zh_cn";
    SetupState.targetDir = L"C:\\Apps\\Vorlane 2025";
    SetupState.productName = L"Vorlane2025";
    SetupState.version = L"25.4";
}

TEST(Registry, ProductKeysPerVersionAndLanguageUnderBothRoots)
{
    SetProduct(L"PellwickProduct");
    const std::wstring key = L"Software\\PellwickProduct\\Vorlane\\R25\\";
    for (int wow64 : {0, 1}) {
        SCOPED_TRACE(wow64);
        // Both roots are emptied for each round, so the values checked below come from this call
        // and not from the round before.
        DeleteSoftwareKey(HKEY_LOCAL_MACHINE, L"PellwickProduct");
        DeleteSoftwareKey(HKEY_CURRENT_USER, L"PellwickProduct");
        SetupState.wow64 = wow64;
        EXPECT_EQ(WriteProductRegistry(), 1);
        for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
            bool user = root == HKEY_CURRENT_USER;
            SCOPED_TRACE(user ? "HKCU" : "HKLM");
            EXPECT_EQ(ReadValue(root, key, L"CurVer"), L"zh-cn");
            EXPECT_EQ(ReadValue(root, key + L"zh-cn\\", L"LOCATION"), L"C:\\Apps\\Vorlane 2025");
            EXPECT_EQ(ReadValue(root, key + L"zh-cn\\", L"ProductName"), L"Vorlane2025");
            EXPECT_EQ(ReadValue(root, key + L"zh-cn\\", L"Version"), L"25.4");
            // The platform differs between the roots: x64 is expected only under the user's root
            // and only with the WOW64 flag set. The machine root says x86 in both rounds.
            EXPECT_EQ(ReadValue(root, key + L"zh-cn\\", L"Platform"), user && wow64 ? L"x64" : L"x86");
        }
    }
    SetupState.wow64 = 0;
    // A company name no key can have: nothing is written, the result is 0
    // and text 2003 is shown (here, as on a silent run, in the setup's log).
    std::wstring overlong(300, L'P');
    // A registry key name may have at most 255 characters, so 300 make the creation fail.
    SetProduct(overlong.c_str());
    // An old log could already hold the text, and the search below would then prove nothing. The
    // unattended mode is switched on just for the one call, since the message would otherwise wait
    // for somebody to close it.
    DeleteFileW(SetupLogPath().c_str());
    SetUnattended(true);
    EXPECT_EQ(WriteProductRegistry(), 0);
    SetUnattended(false);
    EXPECT_THAT(ReadBytes(SetupLogPath()), testing::HasSubstr(ToUtf8(Text(texts::kRegistryCreateFailed))));
    HKEY probe;
    EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, (L"Software\\" + overlong).c_str(), 0, KEY_READ, &probe),
              ERROR_SUCCESS);
}

// ---- folders ----

// ---- the spreadsheet program's bitness ----

const wchar_t kExcelVersionKey[] = L"Excel.Application";
const wchar_t kExcelPathKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\excel.exe";

// Creates the key with any missing parents and sets one string in it; a null name sets the key's
// default value. A failed creation ends this function but not the test that called it.
void SetStringValue(HKEY root, const std::wstring& path, const wchar_t* name, const std::wstring& value)
{
    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The size is in bytes and includes the terminating zero, as the registry expects for a
    // string.
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

// Only the machine field of a program's file header is read: a file of the
// two headers' size stands in for the program.
void WriteProgramOfMachine(const std::wstring& path, WORD machine)
{
    // The parts are the 64 bytes of the DOS header, 4 of the signature and 20 of the file header.
    // Byte 60 holds the offset of the signature, 64, so the machine field lies at 64 + 4 = 68. It
    // is stored low byte first: 0x014C becomes 4C 01.
    std::string bytes(64 + 4 + 20, '\0');
    bytes[0] = 'M', bytes[1] = 'Z', bytes[60] = 64;
    bytes[68] = static_cast<char>(machine & 0xFF);
    bytes[69] = static_cast<char>(machine >> 8);
    WriteText(path, bytes);
}

TEST(Environment, SpreadsheetBitnessFromItsRegisteredVersionAndProgramFolder)
{
    std::wstring root = TempFolder(L"excel");
    std::wstring folder = root + L"\\Office16";
    CreateDirectoryW(folder.c_str(), nullptr);
    std::wstring longFolder = root + L"\\" + std::wstring(124, L'o');  // 130 characters: over 256 bytes
    CreateDirectoryW(longFolder.c_str(), nullptr);
    // The program is really there, so the length of the folder's path is the one reason for the
    // case with this folder to fail.
    WriteProgramOfMachine(longFolder + L"\\excel.exe", 0x014C);
    struct Case {
        const wchar_t* name;
        const wchar_t* curVer;  // nullptr: no CurVer key
        std::wstring path;
        WORD machine;  // 0: no excel.exe in the folder
        bool detected;
        bool is64;
    };
    // Both 64-bit machine types that are accepted, x64 and Itanium, give true; ARM64 is not
    // recognised and counts as not detected. The version name needs a dot but no number after it:
    // "Excel.Application" passes and "ExcelApplication16" does not.
    const Case cases[] = {
        {L"x86", L"Excel.Application.16", folder, 0x014C, true, false},
        {L"x64, folder ending in a backslash", L"Excel.Application.16", folder + L"\\", 0x8664, true, true},
        {L"Itanium", L"Excel.Application.12", folder, 0x0200, true, true},
        {L"ARM64", L"Excel.Application.16", folder, 0xAA64, false, false},
        {L"no registered version", nullptr, folder, 0x014C, false, false},
        {L"version name without a number", L"Excel.Application", folder, 0x014C, true, false},
        {L"version name without a dot", L"ExcelApplication16", folder, 0x014C, false, false},
        {L"no program in the folder", L"Excel.Application.16", folder, 0, false, false},
        {L"folder missing", L"Excel.Application.16", root + L"\\gone", 0x014C, false, false},
        {L"folder longer than the value buffer", L"Excel.Application.16", longFolder, 0x014C, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.name));
        // Clears the version key of the previous case, so that the case without a registered
        // version really finds none.
        RegDeleteTreeW(HKEY_CLASSES_ROOT, kExcelVersionKey);
        if (c.curVer)
            SetStringValue(HKEY_CLASSES_ROOT, std::wstring(kExcelVersionKey) + L"\\CurVer", nullptr,
                           c.curVer);
        SetStringValue(HKEY_LOCAL_MACHINE, kExcelPathKey, L"Path", c.path);
        // The program of the previous case goes first. With machine 0 nothing replaces it and the
        // folder stays empty.
        DeleteFileW((folder + L"\\excel.exe").c_str());
        if (c.machine) WriteProgramOfMachine(folder + L"\\excel.exe", c.machine);
        // What is not detected leaves the earlier answer: start from the other one.
        for (bool before : {false, true}) {
            SetupState.officeIs64 = before;
            EXPECT_EQ(DetectOfficeBitness(), c.detected);
            // A failed detection must not touch the flag. Running each case from both starting
            // values shows this, as one of them would otherwise match by chance.
            EXPECT_EQ(SetupState.officeIs64, c.detected ? c.is64 : before);
        }
    }
    int version = 0;
    SetStringValue(HKEY_CLASSES_ROOT, std::wstring(kExcelVersionKey) + L"\\CurVer", nullptr,
                   L"Excel.Application.16");
    {
        // A folder whose name the ANSI code page cannot hold is still read.
        std::wstring wide = root + L"\\Office\u0101";
        CreateDirectoryW(wide.c_str(), nullptr);
        WriteProgramOfMachine(wide + L"\\excel.exe", 0x8664);
        SetStringValue(HKEY_LOCAL_MACHINE, kExcelPathKey, L"Path", wide);
        SetupState.officeIs64 = false;
        EXPECT_TRUE(DetectOfficeBitness());
        EXPECT_TRUE(SetupState.officeIs64);
    }
    EXPECT_TRUE(GetExcelCurVer(version));
    // The number is the part after the last dot of Excel.Application.16.
    EXPECT_EQ(version, 16);
    std::wstring found;
    SetStringValue(HKEY_LOCAL_MACHINE, kExcelPathKey, L"Path", folder);
    EXPECT_TRUE(GetExcelPath(found));
    EXPECT_EQ(found, folder);
    // The registered path alone is not enough: a folder that does not exist is refused.
    SetStringValue(HKEY_LOCAL_MACHINE, kExcelPathKey, L"Path", root + L"\\gone");
    EXPECT_FALSE(GetExcelPath(found));
    // With both keys gone, the two lookups have to fail. This also leaves the prefix without a
    // trace of the pretended program for other tests.
    RegDeleteTreeW(HKEY_CLASSES_ROOT, kExcelVersionKey);
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, kExcelPathKey);
    EXPECT_FALSE(GetExcelCurVer(version));
    EXPECT_FALSE(GetExcelPath(found));
    SetupState.officeIs64 = false;
}

TEST(Folders, DeleteDirectoryTreeRemovesEmptyFoldersAndNeverAFile)
{
    std::wstring root = TempFolder(L"tree");
    for (const wchar_t* folder : {L"\\empty\\a\\b", L"\\empty\\c", L"\\kept\\data", L"\\kept\\hollow\\x\\y"})
        SHCreateDirectoryExW(nullptr, (root + folder).c_str(), nullptr);
    std::wstring file = root + L"\\kept\\data\\f.txt";
    WriteText(file, "data");
    // The read-only attribute makes the file one that a careless delete would have to unlock
    // first; the checks below show that it keeps its content.
    SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY);

    DeleteDirectoryTree(root + L"\\empty");
    EXPECT_FALSE(FileExists(root + L"\\empty"));
    // Within one tree, the empty branch "hollow" goes and the branch with the file stays, together
    // with the folders that lead to it.
    DeleteDirectoryTree(root + L"\\kept");
    EXPECT_EQ(ReadBytes(file), "data");
    EXPECT_FALSE(FileExists(root + L"\\kept\\hollow"));
    // Neither the path of a file nor a path that does not exist may do any harm.
    DeleteDirectoryTree(file);
    EXPECT_EQ(ReadBytes(file), "data");
    DeleteDirectoryTree(root + L"\\missing");
    EXPECT_TRUE(IsDirectory(root + L"\\kept\\data"));
}

// Wine serves \\SERVER\SHARE from the folder dosdevices\unc\SERVER\SHARE of its
// prefix: a share of the test's own, reached through the drive that shows the
// whole Unix file system. Empty when there is no prefix to put it in.
std::wstring MakeShareOfThePrefix(const std::wstring& server, const std::wstring& share)
{
    wchar_t prefix[MAX_PATH] = {};
    // Under Wine the variable holds a Unix path, so anything that does not begin with a slash is
    // turned down.
    if (!GetEnvironmentVariableW(L"WINEPREFIX", prefix, MAX_PATH) || prefix[0] != L'/') return {};
    std::wstring folder =
        L"Z:" + ReplaceAll(prefix, L"/", L"\\") + L"\\dosdevices\\unc\\" + server + L"\\" + share;
    // DeleteDirectoryTree never removes a file, so a log left by an earlier run has to be deleted
    // first, or the folder would survive with it.
    DeleteFileW((folder + L"\\install.log").c_str());
    DeleteDirectoryTree(folder);
    SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    return IsDirectory(folder) ? folder : std::wstring();
}

TEST(Folders, FolderTreeOnANetworkShareIsMadeBelowTheShare)
{
    std::wstring local = MakeShareOfThePrefix(L"vorlserver", L"apps");
    if (local.empty()) GTEST_SKIP() << "no Wine prefix to serve a share from";
    // Checks that the share is served under its network name before the folder functions are tried
    // on it.
    ASSERT_TRUE(IsDirectory(L"\\\\vorlserver\\apps"));
    // The records go to install.log at the share's top, the one folder there.
    SetupState.targetDir = L"\\\\vorlserver\\apps";
    ASSERT_EQ(CreateDirectoryTree(L"\\\\vorlserver\\apps\\Pellwick\\Vorlane 2025\\"), 1);
    EXPECT_TRUE(IsDirectory(local + L"\\Pellwick\\Vorlane 2025"));
    std::string expected;
    // Two folders with two records each make four, in the order in which the folders are made:
    // first the attempt marked (0), then the creation. The server and the share have no record of
    // their own, as they cannot be created.
    for (const char* folder : {"Pellwick", "Pellwick\\Vorlane 2025"})
        for (const char* state : {" (0)", " created"})
            expected +=
                std::string("\r\r\nCreateDirectory: \"\\\\vorlserver\\apps\\") + folder + "\"" + state;
    EXPECT_EQ(ReadBytes(local + L"\\install.log"), expected);
    // A share that is not there cannot take a folder.
    EXPECT_EQ(CreateDirectoryTree(L"\\\\vorlserver\\missing\\Vorlane\\"), 0);
    // The next tests must not write their records to a share that is being removed.
    SetupState.targetDir.clear();
    DeleteFileW((local + L"\\install.log").c_str());
    DeleteDirectoryTree(local);
}

// ---- runners ----

TEST(Runners, CallersArgumentsFollowTheQuotedPathAndStepsPairOnlyForProgramsThatRan)
{
    // The blank in the path makes the quoting matter: unquoted, the program's path would end at
    // "with".
    std::wstring folder = TempFolder(L"runners") + L"\\with blank";
    CreateDirectoryW(folder.c_str(), nullptr);
    std::wstring trace = folder + L"\\trace.txt";
    std::wstring program = PlaceTracer(folder + L"\\prog.exe", trace);
    std::wstring notAProgram = folder + L"\\text.exe";
    WriteText(notAProgram, "not a program");
    // A message-only window is never shown, but it can own a prompt and receive messages, which
    // then wait in this thread's queue until the loop below takes them out.
    HWND page =
        CreateWindowExW(0, L"STATIC", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    struct Case {
        const char* name;
        std::function<int()> run;
        int result;
        std::vector<std::wstring> trace;
        std::vector<UINT> messages;
    };
    const std::wstring quoted = L"\"" + program + L"\"";
    const std::vector<UINT> pair{WM_INSTALL_STEP_BEGIN, WM_INSTALL_STEP_END};
    const std::vector<UINT> begin{WM_INSTALL_STEP_BEGIN};
    // The arguments are appended exactly as given, with no blank added: in the first case -a
    // follows the closing quote directly, so callers bring their own leading blank. With -show the
    // tracer notes how its window was to be shown. Where nothing ran, the begin message has no
    // matching end message.
    const Case cases[] = {
        {"normal window",
         [&] { return RunProgramWithArgs(program, L"-a  \"b c\" -show", page, nullptr); },
         1,
         {quoted + L"-a  \"b c\" -show", L"  show=default"},
         pair},
        {"hidden",
         [&] { return RunHiddenWithArgs(program, L" -show", page); },
         1,
         {quoted + L" -show", L"  show=0"},
         pair},
        {"no page",
         [&] { return RunProgramWithArgs(program, L" -x", nullptr, nullptr); },
         1,
         {quoted + L" -x"},
         {}},
        // The missing-file prompt is owned by the page, which hears of it.
        {"missing",
         [&] { return RunProgramWithArgs(folder + L"\\missing.exe", L" -x", page, nullptr); },
         0,
         {},
         {WM_INSTALL_STEP_BEGIN, WM_PROMPT_OPENED, WM_PROMPT_CLOSED}},
        {"not a program", [&] { return RunHiddenWithArgs(notAProgram, L" -x", page); }, 0, {}, begin},
        {"too long for the buffer",
         [&] { return RunHiddenWithArgs(program, std::wstring(300, L'x'), page); },
         0,
         {},
         begin},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteFileW(trace.c_str());
        EXPECT_EQ(c.run(), c.result);
        // The trace is read as soon as the runner returns, so the runner has to wait until the
        // program has ended.
        EXPECT_EQ(TraceLines(trace), c.trace);
        // Taking messages for the page with PM_REMOVE empties its queue for the next case. Only
        // posted messages come out this way, so the order of the steps is the order in which they
        // were posted.
        std::vector<UINT> messages;
        MSG msg;
        while (PeekMessageW(&msg, page, 0, 0, PM_REMOVE)) messages.push_back(msg.message);
        EXPECT_EQ(messages, c.messages);
    }
    DestroyWindow(page);
}

// ---- modal dialog on a thread of its own ----

class EndsAtOnce : public classlib::CDialog {
public:
    EndsAtOnce() : CDialog(100, nullptr) {}
    BOOL OnInitDialog() override
    {
        threadId = GetCurrentThreadId();
        // The command is posted and not handled on the spot, so it is delivered by the dialog's
        // message loop after the initialisation has returned.
        PostMessageW(m_hWnd, WM_COMMAND, IDOK, 0);
        return TRUE;
    }
    void OnOK() override
    {
        okSeen = true;
        EndDialog(IDOK);
    }
    DWORD threadId = 0;
    bool okSeen = false;
};

TEST(ModalDialog, ThreadEntryRunsTheDialogOnItsThreadAndReturnsZero)
{
    // The dialog lives on this test's stack while the other thread uses it, so the wait below has
    // to succeed before the object goes out of scope.
    EndsAtOnce dialog;
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, &RunDialogModal, &dialog, 0, &id);
    ASSERT_EQ(WaitForSingleObject(thread, 30000), WAIT_OBJECT_0);
    // Starts from a value other than 0, so that the zero checked below is really the thread's. The
    // entry function returns 0 and not the dialog's own result, IDOK.
    DWORD code = 99;
    GetExitCodeThread(thread, &code);
    CloseHandle(thread);
    EXPECT_EQ(code, 0u);
    // The thread that ran OnInitDialog has to be the new one. Had the dialog been created on the
    // calling thread, the identifiers would differ.
    EXPECT_EQ(dialog.threadId, id);
    EXPECT_TRUE(dialog.okSeen);  // the dialog's own loop delivered the posted command
    // The window is detached from the object once the dialog has ended, so the object can be
    // destroyed without a live window.
    EXPECT_EQ(dialog.m_hWnd, nullptr);
}

// ---- what depends on the kind of Windows ----

TEST(System, The32BitProgramsRegistryViewIsRedirectedOnlyOn64BitWindows)
{
    bool native64 = PrefixKind() != L"win32";
    DetectNativeX64();
    EXPECT_EQ(SetupState.nativeX64, native64 ? 1 : 0);
    SetProduct(L"PellwickView");
    // Only the machine root is cleared beforehand, as it is the one whose place is examined.
    DeleteSoftwareKey(HKEY_LOCAL_MACHINE, L"PellwickView");
    ASSERT_EQ(WriteProductRegistry(), 1);
    HKEY key;
    // Both keys are opened through the 64-bit view. On a 64-bit Windows that view shows what a
    // 32-bit program wrote under Wow6432Node; without the flag this program would be redirected
    // itself and find the key under the plain path.
    LONG plain =
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\PellwickView", 0, KEY_READ | KEY_WOW64_64KEY, &key);
    if (plain == ERROR_SUCCESS) RegCloseKey(key);
    LONG redirected = RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Wow6432Node\\PellwickView", 0,
                                    KEY_READ | KEY_WOW64_64KEY, &key);
    if (redirected == ERROR_SUCCESS) RegCloseKey(key);
    // The key has to be in exactly one of the two places: the plain path on a 32-bit system, the
    // redirected one on a 64-bit system.
    EXPECT_EQ(plain == ERROR_SUCCESS, !native64);
    EXPECT_EQ(redirected == ERROR_SUCCESS, native64);
    DeleteSoftwareKey(HKEY_LOCAL_MACHINE, L"PellwickView");
    DeleteSoftwareKey(HKEY_CURRENT_USER, L"PellwickView");
}

TEST(System, CommonFilesFolderOf32BitPrograms)
{
    std::wstring folder;
    ASSERT_TRUE(GetCommonFilesX86Folder(folder));
    // A 32-bit Windows has one program folder, so there the common folder comes without the (x86)
    // part.
    EXPECT_EQ(folder, PrefixKind() == L"win32" ? L"C:\\Program Files\\Common Files"
                                               : L"C:\\Program Files (x86)\\Common Files");
}

TEST(System, ThreeDMouseConfigurationIsCopiedOnWindows10Only)
{
    bool windows10 = PrefixKind() == L"win10";
    EXPECT_EQ(IsWindows10OrLater(), windows10);

    std::wstring target = TempFolder(L"3dmouse");
    // The trailing backslash is part of the registered value, and the paths checked below add
    // "cfg" directly to it.
    std::wstring home = TempFolder(L"3dxware") + L"\\";
    std::wstring sourceFolder = target + L"\\plugins\\v3dconn.bundle\\contents\\resources\\Win10";
    SHCreateDirectoryExW(nullptr, sourceFolder.c_str(), nullptr);
    WriteText(sourceFolder + L"\\v3dconn.xml", "<config/>");
    SetupState.targetDir = target;
    const wchar_t* keyPath = L"SOFTWARE\\3Dconnexion\\3DxWare";
    // A folder registered by an earlier run would give the first call below a place to copy to, so
    // the key starts out empty.
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, keyPath);
    HKEY key;
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    // A key without the driver's folder: nothing to copy to.
    EXPECT_FALSE(Install3DMouseConfig());
    RegSetValueExW(key, L"Home Directory", 0, REG_SZ, reinterpret_cast<const BYTE*>(home.c_str()),
                   static_cast<DWORD>((home.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);

    EXPECT_EQ(Install3DMouseConfig(), windows10);
    // The test does not make the cfg folder, so on Windows 10 the call has to create it before
    // copying. On the other kinds there is no file and the read gives an empty text.
    EXPECT_EQ(ReadBytes(home + L"cfg\\v3dconn.xml"), windows10 ? "<config/>" : "");
    // The driver's folder made for it is recorded for the uninstaller.
    std::string log = ReadBytes(target + L"\\install.log");
    std::string record = "CreateDirectory: \"" + ToUtf8(home) + "cfg\" created";
    // The record is required on Windows 10 and must be absent elsewhere, where no folder was made.
    // The log is printed if the check fails.
    EXPECT_EQ(log.find(record) != std::string::npos, windows10) << log;
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, keyPath);
}

}  // namespace
