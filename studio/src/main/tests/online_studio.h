// The studio's online commands on the command core, talking to the fake
// service, with the user folders in a fresh temporary folder and the packs
// of the given table. The test's thread is the event loop: call() waits for
// the answer, start() does not.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>

#include "engine/testing/temp_folder.h"
#include "studio/src/engine/engine.h"
#include "studio/src/folders/testing/folder_env.h"
#include "studio/src/main/commands/account_services.h"
#include "studio/src/main/commands/commands.h"
#include "studio/src/main/core/dispatcher.h"
#include "studio/src/packs/testing/pack_service.h"

namespace orvane_studio::testing {

// The account status of a studio without a session.
inline const std::string signed_out_text =
    R"({"signedIn":false,"email":null,"offline":false,"packsError":null})";

class OnlineStudio {
public:
    // `secrets` null: the system's keychain.
    explicit OnlineStudio(account::SecretStore* secrets, std::vector<packs::Pack> table = {}) {
        setup_.call.secrets = secrets;
        setup_.table = std::move(table);
    }

    // Answers every command of the studio, as its own command table holds
    // them, instead of the online ones only. Before the first call.
    void with_every_command() { every_command_ = true; }

    // Calls `name` with the argument text `args` and waits (at most 30 s).
    Reply call(const std::string& name, const std::string& args = "{}") {
        auto answer = start(name, args);
        if (answer.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            ADD_FAILURE() << name << " was not answered";
            return Reply::error("not answered");
        }
        return answer.get();
    }

    // Starts `name` and answers its future reply.
    std::future<Reply> start(const std::string& name, const std::string& args) {
        if (!core_) {
            auto online =
                account_services(setup_, offline_services(std::make_shared<updater::Pending>()));
            CommandTable commands;
            if (every_command_)
                commands = command_table(std::move(online));
            else
                add_online_commands(commands, std::move(online));
            core_ = std::make_unique<Core>(std::move(commands), nullptr);
        }
        auto promise = std::make_shared<std::promise<Reply>>();
        auto answer = promise->get_future();
        Call c{name, nlohmann::json::parse(args),
               Responder(name, [promise](Reply r) { promise->set_value(std::move(r)); }), args};
        EXPECT_TRUE(core_->invoke_handler(c)) << name;
        return answer;
    }

    // The pack list as the service gives it: the test packs' files under
    // their keys, signed with the key the studio takes. Before the first call.
    void serve_packs(const std::map<std::string, std::string>& files, int list_delay_ms = 0) {
        setup_.public_key =
            service.serve(files, std::string(packs::own_platform), engine::pack_abi(), {},
                          packs::testing::test_seed, list_delay_ms);
    }

    // The requests the service received, as "METHOD target".
    std::vector<std::string> requests() {
        std::vector<std::string> lines;
        for (const auto& entry : service.service().log())
            lines.push_back(entry.value("method", "") + " " + entry.value("target", ""));
        return lines;
    }

    // The body of the last request to `target`, parsed.
    nlohmann::json body_sent(const std::string& target) {
        nlohmann::json found;
        for (const auto& entry : service.service().log())
            if (entry.value("target", "") == target)
                found = nlohmann::json::parse(entry.value("body", "null"), nullptr, false);
        return found;
    }

    const orvane::testing::TempFolder home;

private:
    FolderEnv env_{{{"HOME", home.path()}, {"XDG_DATA_HOME", home.file("data")}}};

public:
    packs::testing::PackService service;

private:
    packs::Setup setup_;
    bool every_command_ = false;
    std::unique_ptr<Core> core_;
};

}  // namespace orvane_studio::testing
