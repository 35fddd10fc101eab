/*
 * Submits feedback to a local server that plays both the token service and the storage, and checks
 * the requests that arrive. A submission first fetches credentials, then uploads the model if
 * there is one, then the report that names it; a failure at one step must keep the later ones from
 * being sent. Tests spoil one step at a time and read the error through `failure_of`. Signatures
 * are recomputed with the openssl command.
 */
#include "online/feedback.hpp"

#include <gmock/gmock.h>
#include <unistd.h>

#include "base/text.hpp"
#include "infra/platform/process.hpp"
#include "support/files.hpp"
#include "support/web_server.hpp"

namespace kestrune {
namespace {

using namespace testing;

const std::string credentials = R"({"accessKeyId":"ID","accessKeySecret":"SECRET","securityToken":"T","expiration":"",
"region":"test-1","bucket":"reports","uploadPrefix":"p #1/","other":[]})";

/// Computed by a program that shares no code with ours.
std::string expected_authorization(const std::string& to_sign) {
    // The argument after the script becomes `$0`, so `to_sign` is `$1` and needs no quoting.
    // `printf %s` adds no newline, which would change the hash, and `-A` keeps the base64 on one
    // line.
    const auto* script = R"(printf %s "$1" | openssl dgst -sha1 -hmac SECRET -binary | openssl base64 -A)";
    return "OSS ID:" + test::must(run_process({"sh", "-c", script, "sh", to_sign})).standard_output;
}

struct FeedbackTest : Test {
    test::WebServer server;
    test::TempDir folder;
    ServicesConfig services{.token_host = server.host(), .storage_domain = server.host()};

    // Routes are given decoded, while the requests arrive as `/p%20%231/...`.
    FeedbackTest() {
        server.serve("/sts/token", credentials);
        server.serve("/p #1/feedback.json", "stored");
        server.serve("/p #1/model.GLB", "stored");
    }

    std::string failure_of(const Feedback& feedback) const {
        const auto result = submit_feedback(feedback, services);
        return result ? "no failure" : result.error().message;
    }
};

TEST_F(FeedbackTest, UploadsTheModelAndThenTheReportBothSigned) {
    const Feedback feedback{.description = " It \"broke\"\n",
                            .system_info = FeedbackSystemInfo{"macos aarch64", "8 cores", "", 0.0f},
                            .logs = {{LogLevel::Warn, "09:15:42", "careful"}},
                            .model_path = folder.write("scene.GLB", "model bytes")};
    test::must(submit_feedback(feedback, services));

    auto requests = server.take_requests();
    ASSERT_EQ(requests.size(), 3u);
    const std::pair<std::string, std::string> uploads[] = {{"model.GLB", "model/gltf-binary"},
                                                           {"feedback.json", "application/json"}};
    // The first request fetched the credentials, so the iterator is advanced before it is read.
    for (auto request = requests.begin(); const auto& [name, type] : uploads) {
        auto& [method, target, headers, body] = *++request;
        EXPECT_EQ(method + " " + target, "PUT /p%20%231/" + name);
        EXPECT_EQ(headers["Host"], "reports.oss-test-1." + server.host());
        EXPECT_EQ(headers["Content-Type"], type);
        EXPECT_EQ(headers["x-oss-security-token"], "T");
        EXPECT_THAT(headers["Date"], MatchesRegex("[A-Z][a-z]{2}, [0-9]{2} [A-Z][a-z]{2} [0-9]{4} [0-9:]{8} GMT"));
        // The date is taken from the request itself, so the clock does not matter. The empty
        // second line is the place of the absent Content-MD5, and the path is signed with its
        // bucket and without percent-encoding.
        EXPECT_EQ(headers["Authorization"], expected_authorization("PUT\n\n" + type + "\n" + headers["Date"] +
                                                                   "\nx-oss-security-token:T\n/reports/p #1/" + name));
    }
    EXPECT_EQ(requests[1].body, "model bytes");
    // The time of submission changes with each run, so the body is matched from both ends around
    // it, leaving open what lies between the leading 2 and the closing Z.
    EXPECT_THAT(requests[2].body, StartsWith(R"({"app_version":"0.0.5","submitted_at":"2)"));
    EXPECT_THAT(requests[2].body,
                EndsWith(R"(Z","description":" It \"broke\"\n",)"
                         R"("system_info":{"os":"macos aarch64","cpu":"8 cores","gpu":"","total_memory_gb":0.0},)"
                         R"("logs":[{"timestamp":"09:15:42","level":"WARN","message":"careful"}],)"
                         R"("model_file_key":"p #1/model.GLB"})"));

    // Without a model there are two requests, so index 1 is now the report. The absent system
    // details and model key are left out, whereas the empty log stays as `[]`.
    test::must(submit_feedback({}, services));
    EXPECT_THAT(server.take_requests().at(1).body, EndsWith(R"(Z","description":"","logs":[]})"));
}

TEST_F(FeedbackTest, AModelThatCannotBeSentStopsTheReport) {
    const auto huge = folder.write("huge.glb", "");
    // Sets the length to 104,857,601 bytes without writing them. One byte over the limit still
    // rounds to 100.0 in the message.
    ASSERT_EQ(truncate(huge.c_str(), (100 << 20) + 1), 0);
    EXPECT_EQ(failure_of({.model_path = huge}), "模型文件过大（100.0 MB），限制 100 MB");
    EXPECT_THAT(failure_of({.model_path = folder / "absent.glb"}), StartsWith("读取模型文件信息失败: "));
    // A file without an extension is sent as `model.bin`, for which the server has no route.
    EXPECT_THAT(failure_of({.model_path = folder.write("model", "x")}), EndsWith("/model.bin: status code 404"));
    EXPECT_THAT(server.take_targets(), Not(Contains(EndsWith("feedback.json"))));
}

TEST_F(FeedbackTest, UnsoundCredentialsUploadNothing) {
    // Each row replaces one piece of the credentials. Bucket and region become part of the host
    // name, so characters that would change it are refused. In the last row the raw string holds
    // JSON escapes: the reply parses, and the line break comes to light when the header is built.
    const std::array<std::string, 3> cases[] = {
        {"uploadPrefix", "prefix", "解析 STS 凭证失败: missing field `uploadPrefix` at line 2 column "},
        {"reports", "evil.invalid/", "解析 STS 凭证失败: invalid value in the field `bucket`"},
        {"test-1", "a@b", "解析 STS 凭证失败: invalid value in the field `region`"},
        {R"("T")", R"("T\r\nX: 1")", "invalid character in the x-oss-security-token header"},
    };
    for (const auto& [from, to, message] : cases) {
        server.serve("/sts/token", replace_all(credentials, from, to));
        EXPECT_THAT(failure_of({}), StartsWith(message));
    }
    EXPECT_THAT(server.take_targets(), Each("/sts/token"));

    services.token_host = test::refusing_host;
    EXPECT_THAT(failure_of({}), StartsWith("获取 STS 凭证失败: "));
    services.token_host.clear();
    EXPECT_EQ(failure_of({}), "services.token_host is not set in the configuration");
}

}  // namespace
}  // namespace kestrune
