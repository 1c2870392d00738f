// The engine's operations against the real system under Wine: a local HTTP
// server, files, the registry, started processes and windows. The suite
// System holds what depends on the kind of Windows of the prefix
// (VORL_PREFIX_KIND: win7, win10 or win32); it runs in a prefix of each kind.
#include "../engine/engine.h"
#include "../engine/texts.h"
#include "local_http_server.h"
#include "test_files.h"

#include <wininet.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace {

std::wstring PrefixKind()
{
    wchar_t kind[32] = {};
    GetEnvironmentVariableW(L"VORL_PREFIX_KIND", kind, 32);
    return kind[0] ? kind : L"win7";
}

std::wstring TracerPath()
{
    return ModuleFolder() + L"\\setup_tracer.exe";
}

std::vector<std::wstring> TraceLines(const std::wstring& file)
{
    std::wstring text = FromUtf8(ReadBytes(file));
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
    SetEnvironmentVariableW(L"VORL_TRACE", traceFile.c_str());
    return path;
}

PROCESS_INFORMATION Start(const std::wstring& commandLine)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::wstring buffer = commandLine;
    EXPECT_TRUE(CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &process))
        << ToUtf8(commandLine);
    CloseHandle(process.hThread);
    return process;
}

// The exit code once the process has ended; STILL_ACTIVE when it runs on.
DWORD ExitCodeAfterEnd(HANDLE process)
{
    WaitForSingleObject(process, 30000);
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    CloseHandle(process);
    return code;
}

// ---- HTTP client ----

struct RecordingObserver : CTransferObserver {
    std::vector<std::string> calls;
    int chunksToTake = -1;  // OnChunk stops the transfer at this chunk
    bool cancelled = false;
    bool OnBegin() override { return calls.push_back("begin"), true; }
    void OnCancelled() override { calls.push_back("cancelled"); }
    void OnCompleted() override { calls.push_back("completed"); }
    void OnFailed() override { calls.push_back("failed"); }
    bool OnChunk() override
    {
        calls.push_back("chunk");
        return --chunksToTake != 0;
    }
    bool IsCancelled() override { return cancelled; }
    // The calls with the run of chunks written once.
    std::vector<std::string> Outline() const
    {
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
};

std::wstring DownloadTarget()
{
    static std::wstring folder = TempFolder(L"downloads");
    return folder + L"\\file.bin";
}

bool RunText(bool ok, const std::wstring& response, std::string& out)
{
    out = ToUtf8(response);
    return ok;
}

bool RunDownload(bool ok, std::string& out)
{
    out = ReadBytes(DownloadTarget());
    return ok;
}

const Operation kPostForm{"PostForm", [](CCloudTransfer& t, const std::wstring& url, CTransferObserver* o, std::string& out) {
                              std::wstring response;
                              return RunText(t.PostForm(url, L"a=1&b=%C3%A9", response, o), response, out);
                          }};
const Operation kPostJson{"PostJson", [](CCloudTransfer& t, const std::wstring& url, CTransferObserver* o, std::string& out) {
                              std::wstring response;
                              return RunText(t.PostJson(url, L"{\"a\":\"\u00e9\"}", response, o), response, out);
                          }};
const Operation kGetString{"GetString", [](CCloudTransfer& t, const std::wstring& url, CTransferObserver* o, std::string& out) {
                               std::wstring response;
                               return RunText(t.GetString(url, response, o), response, out);
                           }};
const Operation kDownloadFile{"DownloadFile", [](CCloudTransfer& t, const std::wstring& url, CTransferObserver* o, std::string& out) {
                                  DeleteFileW(DownloadTarget().c_str());
                                  return RunDownload(t.DownloadFile(url, DownloadTarget(), o), out);
                              }};
const Operation kDownloadChecked{"DownloadFileChecked", [](CCloudTransfer& t, const std::wstring& url, CTransferObserver* o, std::string& out) {
                                     DeleteFileW(DownloadTarget().c_str());
                                     return RunDownload(t.DownloadFileChecked(url, DownloadTarget(), o), out);
                                 }};
const Operation kAllOperations[] = {kPostForm, kPostJson, kGetString, kDownloadFile, kDownloadChecked};

// A UTF-8 text of more than two reads whose three-byte characters straddle
// the read boundaries.
std::string LongUtf8Body()
{
    std::string body = "ab";
    for (int i = 0; i < 9000; ++i) body += "\xe2\x82\xac";  // the euro sign
    return body + "\\u00e9 end";
}

TEST(Http, LongAnswerArrivesWholeAndIsDecodedAsOneText)
{
    std::string body = LongUtf8Body();
    ASSERT_GT(body.size(), 25000u);
    for (const Operation& operation : kAllOperations) {
        SCOPED_TRACE(operation.name);
        LocalHttpServer server({{200, body}});
        CCloudTransfer transfer;
        RecordingObserver observer;
        std::string out;
        ASSERT_TRUE(operation.run(transfer, server.Url(L"/api/item?id=7"), &observer, out));
        EXPECT_EQ(out, body);
        EXPECT_EQ(observer.calls.back(), "completed");
        EXPECT_THAT(observer.calls, testing::Not(testing::Contains("failed")));
        ASSERT_EQ(server.Requests().size(), 1u);
        EXPECT_EQ(server.Requests()[0].target, "/api/item?id=7");
    }
}

TEST(Http, RequestsCarryTheirMethodTypeAndBody)
{
    struct Case {
        Operation operation;
        const char* method;
        const char* contentType;  // nullptr: none sent
        const char* body;
    };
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
        ReceivedRequest request = server.Requests().at(0);
        EXPECT_EQ(request.method, c.method);
        EXPECT_EQ(request.body, c.body);
        EXPECT_THAT(request.headers, testing::HasSubstr("User-Agent: " + ToUtf8(CCloudTransfer::BuildUserAgent())));
        if (c.contentType) {
            EXPECT_THAT(request.headers, testing::HasSubstr(c.contentType));
            EXPECT_THAT(request.headers, testing::HasSubstr("Accept: application/json, text/javascript, */*\r\n"));
        } else {
            EXPECT_THAT(request.headers, testing::Not(testing::HasSubstr("Content-type")));
        }
    }
}

TEST(Http, AnswerOtherThan200FailsWithItsStatusEvenWithABody)
{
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
            EXPECT_EQ(observer.m_nTotal, 300000);
            EXPECT_EQ(observer.m_nReceived, 300000);
            EXPECT_EQ(out, body);
        }
        // A stop after the first piece: the file holds what came until then,
        // and the observer hears of a cancel, not of a completed download.
        LocalHttpServer server({{200, body}});
        CCloudTransfer transfer;
        RecordingObserver observer;
        observer.chunksToTake = 1;
        std::string out;
        EXPECT_TRUE(operation.run(transfer, server.Url(L"/f"), &observer, out));
        EXPECT_EQ(observer.calls, (std::vector<std::string>{"begin", "chunk", "cancelled"}));
        EXPECT_EQ(observer.m_nTotal, 300000);
        EXPECT_GT(observer.m_nReceived, 0);
        EXPECT_LE(observer.m_nReceived, 65536);
        EXPECT_EQ(static_cast<long long>(out.size()), observer.m_nReceived);
    }
}

TEST(Http, CheckedDownloadTakesTheServiceErrorReplyForAFailure)
{
    struct Case {
        std::string body;
        bool checkedResult;
    };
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
        EXPECT_TRUE(kDownloadFile.run(transfer, server.Url(L"/f"), &plain, out));
        EXPECT_EQ(plain.calls.back(), "completed");
    }
}

TEST(Http, ConnectionThatBreaksOffFailsTheTransfer)
{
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
    std::wstring url = LocalHttpServer::UnusedUrl(L"/p");
    for (const Operation& operation : kAllOperations) {
        SCOPED_TRACE(operation.name);
        CCloudTransfer transfer;
        RecordingObserver observer;
        std::string out;
        EXPECT_FALSE(operation.run(transfer, url, &observer, out));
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
    LocalHttpServer server({{200, "ok"}});
    CCloudTransfer transfer;
    std::wstring response;
    RecordingObserver noAddress, noPath, noFolder;
    EXPECT_FALSE(transfer.GetString(L"", response, &noAddress));
    EXPECT_FALSE(transfer.DownloadFile(server.Url(L"/f"), L"", &noPath));
    EXPECT_FALSE(transfer.DownloadFileChecked(server.Url(L"/f"), TempFolder(L"nofolder") + L"\\missing\\f.bin",
                                              &noFolder));
    for (const RecordingObserver* observer : {&noAddress, &noPath, &noFolder})
        EXPECT_EQ(observer->calls, std::vector<std::string>{"failed"});
    EXPECT_TRUE(server.Requests().empty());
}

TEST(Http, RetriesUntilAnAnswerComesAndNotAfterACancel)
{
    struct Wrapper {
        const char* name;
        std::function<bool(CCloudTransfer&, const std::wstring&, CTransferObserver*, int)> run;
        const char* contentType;
    };
    const Wrapper wrappers[] = {
        {"PostWithRetry form",
         [](CCloudTransfer& t, const std::wstring& url, CTransferObserver* o, int n) {
             std::wstring r;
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
    const std::vector<ScriptedReply> twoFailures{{500, ""}, {503, ""}, {200, "ok"}};
    struct Case {
        int attempts;
        bool cancelled;
        bool result;
        size_t requests;
    };
    const Case cases[] = {{3, false, true, 3}, {2, false, false, 2}, {0, false, false, 0},
                          {-1, false, false, 0}, {3, true, false, 0}};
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
            if (wrapper.contentType && !requests.empty())
                EXPECT_THAT(requests.back().headers, testing::HasSubstr(wrapper.contentType));
        }
        // Without an observer nothing can cancel.
        LocalHttpServer server(twoFailures);
        CCloudTransfer transfer;
        EXPECT_TRUE(wrapper.run(transfer, server.Url(L"/r"), nullptr, 3)) << wrapper.name;
    }
}

TEST(Http, AnswersAreNeitherTakenFromNorKeptInTheCache)
{
    ScriptedReply cacheable{200, "first"};
    cacheable.headers = "Cache-Control: public, max-age=3600\r\nLast-Modified: Mon, 01 Jan 2024 00:00:00 GMT\r\n";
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
    EXPECT_FALSE(GetUrlCacheEntryInfoW(url.c_str(), nullptr, &size));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(Http, UpdateFolderIsMadeBesideTheProgram)
{
    std::wstring expected = ModuleFolder() + L"\\Update";
    RemoveDirectoryW(expected.c_str());
    EXPECT_EQ(GetUpdateFolder(), expected);
    EXPECT_TRUE(IsDirectory(expected));
    EXPECT_EQ(GetUpdateFolder(), expected);
}

}  // namespace
