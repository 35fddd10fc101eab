/*
 * Covers the parts of the interface that deal with updates, generation and feedback. Update and
 * generation clicks mostly end in queued actions, which two helpers gather by type, so no request
 * leaves the program. Feedback is really sent, but to a local server whose answers are scripted,
 * and the mail link starts a recording script. Some tests draw a single section with `show_only`;
 * the others use the whole window, beginning at its rail.
 */
#include <gmock/gmock.h>

#include "gui/online_drawers.hpp"
#include "gui/panels/update_section.hpp"
#include "support/files.hpp"
#include "support/gui_harness.hpp"
#include "support/log.hpp"
#include "support/recording_script.hpp"
#include "support/web_server.hpp"
#include "utils/translate.hpp"

namespace kestrune {
namespace {

using namespace testing;

struct OnlinePanels : Test, test::GuiHarness {
    test::TempDir folder;

    // Takes the queued steps out after the click, so each call reports what has been asked for
    // since the last one. An empty result means the click was ignored.
    std::vector<UpdateAction> steps_after_click(std::string_view target) {
        click(target);
        std::vector<UpdateAction> steps;
        for (const auto& action : take_actions<action::UpdaterStep>()) steps.push_back(action.step);
        return steps;
    }

    // Returns the requests as they would be sent; an empty list means the form refused.
    std::vector<GenerationRequest> requests_after_click() {
        click("✨ Generate");
        std::vector<GenerationRequest> requests;
        for (const auto& action : take_actions<action::StartGeneration>()) requests.push_back(action.request);
        return requests;
    }
};

TEST_F(OnlinePanels, TheUpdateSectionOffersWhatEachStateAllows) {
    using namespace updater_state;
    using enum UpdateAction;
    show_only([&] { show_update_section(gui.updater, gui.actions); });
    settle();
    EXPECT_FALSE(shows("Check for Updates"));

    gui.updater.config.enabled = true;
    EXPECT_THAT(steps_after_click("Check for Updates"), ElementsAre(Check));

    // More bytes received than announced, 2048 of 1024: the percentage stops at 100 while the
    // sizes are shown as they are.
    gui.updater.state = Downloading{"9.0.0", 2048, 1024};
    EXPECT_THAT(steps_after_click("Check for Updates"), IsEmpty());
    EXPECT_THAT(texts(), IsSupersetOf({"Downloading 9.0.0 ...", "100%", "2.00 KB / 1.00 KB"}));
    // Without a total there is no percentage to work out, so the bytes received are all that is
    // shown.
    gui.updater.state = Downloading{"9.0.0", 5};
    settle();
    EXPECT_TRUE(shows("Downloaded 5 B"));

    gui.updater.state = Downloaded{"9.0.0"};
    EXPECT_THAT(steps_after_click("Install"), ElementsAre(Install));

    gui.updater.state = Failed{{UpdateError::Kind::Network, "It broke"}};
    // Retrying after a failure begins with a new check, not with the step that failed.
    EXPECT_THAT(steps_after_click("Retry"), ElementsAre(Check));
    EXPECT_THAT(steps_after_click("Dismiss"), ElementsAre(Dismiss));
}

TEST_F(OnlinePanels, TheUpdateSectionSpeaksTheLanguageOfTheMoment) {
    using namespace updater_state;
    gui.updater.config.enabled = true;
    show_only([&] { show_update_section(gui.updater, gui.actions); });
    // The states hold a kind of error or a translation key, not a finished sentence, so the text
    // can follow a change of language while the state stays the same.
    const std::pair<UpdaterState, std::string_view> cases[] = {
        {Failed{{UpdateError::Kind::Network, "refused"}}, "updater.error_network"},
        {InstallerStarted{"9.0.0", "updater.installer_dmg_notice"}, "updater.installer_dmg_notice"},
    };
    for (const auto& [state, key] : cases) {
        gui.updater.state = state;
        // English comes last, which leaves the locale in the language whose labels the other tests
        // here click.
        for (const auto* language : {"ja", "en"}) {
            set_locale(language);
            settle();
            // Dereferencing relies on both languages having the key.
            EXPECT_TRUE(shows(*translate(language, key))) << language << " " << key;
        }
    }
}

TEST_F(OnlinePanels, TheRailFollowsAnUpdateAndAsksForItsInstallation) {
    gui.updater.state = updater_state::Downloading{"9.0.0"};
    settle();
    EXPECT_FALSE(shows("menu_update")) << "the updater is disabled";

    gui.updater.config.enabled = true;
    click("Downloading 9.0.0 ...");
    // During a download the rail's entry can be clicked, but that neither cancels nor restarts it.
    EXPECT_TRUE(std::holds_alternative<updater_state::Downloading>(gui.updater.state));

    gui.updater.state = updater_state::Downloaded{"9.0.0", folder / "Setup.msi"};
    click("Update");
    // The failure in the log proves that the click got as far as the installation, which this
    // platform refuses.
    EXPECT_THAT(test::take_log(), HasSubstr("Update action failed: unsupported platform"));
}

TEST_F(OnlinePanels, GeneratingNeedsAKeyAndASource) {
    show_only([&] { show_generate_drawer(gui); });
    // Index 9 lies beyond the models on offer. The form shows a valid one instead, which the
    // clicks below use to open the list.
    gui.generate_form = {.prompt = " a fox\n", .model_index = 9};
    EXPECT_THAT(requests_after_click(), IsEmpty());

    gui.api.profiles[0].api_key = "key";
    click("Molvar 5.2");
    click("Molvar Q1");
    // The prompt is sent without the spaces and the newline around it, so one made of blanks alone
    // counts as empty.
    EXPECT_THAT(requests_after_click(), ElementsAre(GenerationRequest{false, GenerationModel::Q1, "a fox"}));
    gui.generate_form.prompt = " \n";
    EXPECT_THAT(requests_after_click(), IsEmpty());

    click("🖼 Image to 3D");
    EXPECT_THAT(requests_after_click(), IsEmpty());
    // The content is not a picture, yet the request is made with the path: the form asks for a
    // file, not for an image that can be decoded.
    const auto notes = folder.write("notes.png", "no image");
    gui.generate_form.image = SourceImage{notes};
    EXPECT_THAT(requests_after_click(), ElementsAre(GenerationRequest{true, GenerationModel::Q1, notes}));
    EXPECT_TRUE(shows("notes.png"));
}

TEST_F(OnlinePanels, TheFeedbackDrawerSendsOnceUntilItIsReopened) {
    test::WebServer server;
    // The first request for a token is answered with 503 and the next with the JSON, so one test
    // sees a failure and then a success.
    server.on("/sts/token",
              {{"down", 503}, {R"({"accessKeyId":"","accessKeySecret":"s","securityToken":"t","expiration":"",
                                  "region":"test-1","bucket":"reports","uploadPrefix":""})"}});
    server.serve("/feedback.json", "stored");
    gui.services = {.token_host = server.host(), .storage_domain = server.host()};
    const auto send = [&] {
        click("Send Feedback");
        // Draws one frame per attempt, since the result of an upload is taken up in frames, and
        // stops once none is in progress.
        test::poll_until([&] { return frame(), !gui.feedback.upload; });
    };

    click("menu_feedback");
    gui.feedback.include_logs = gui.feedback.include_system_info = false;
    gui.feedback.include_model = true;
    send();
    EXPECT_FALSE(gui.feedback.include_model) << "no model is loaded";
    // With no text and nothing attached there is nothing to send, so not even a token is
    // requested.
    EXPECT_THAT(server.take_targets(), IsEmpty());

    click("multiline_text_edit");
    type("Lovely");
    send();
    EXPECT_THAT(texts(), Contains(StartsWith("Upload failed: 获取 STS 凭证失败")));

    // After a failure the text and the button are still there, so the same feedback can be sent
    // again without typing.
    send();
    EXPECT_THAT(server.take_requests().back().body, EndsWith(R"("description":"Lovely","logs":[]})"));
    EXPECT_TRUE(shows("Feedback sent successfully! Thank you."));
    EXPECT_FALSE(shows("Send Feedback"));

    // The first click closes the drawer and the second opens it; that brings the button back and
    // empties the text.
    click("menu_feedback");
    click("menu_feedback");
    EXPECT_TRUE(shows("Send Feedback"));
    EXPECT_EQ(gui.feedback.description, "");
}

TEST_F(OnlinePanels, TheSupportAddressStartsAMail) {
    const test::RecordingScript opener;
    // The recording script takes the place of the program that opens links, so no mail client
    // starts and its arguments can be read.
    gui.platform.open_program = opener.path();
    gui.services.support_address = "help@example.invalid";
    click("menu_feedback");
    click("help@example.invalid");
    EXPECT_THAT(opener.next_call(), ElementsAre("mailto:help@example.invalid"));
}

}  // namespace
}  // namespace kestrune
