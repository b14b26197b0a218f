#pragma once
// The PGT EDS link against its peer on loopback: EDS type 2 pointed at the
// peer, the peer served on each pass of the event pump.

#include <QCoreApplication>
#include <memory>
#include <string>
#include <vector>

#include "base/program_data.h"
#include "eds_fixture.h"
#include "instrument/pgt_link.h"
#include "pgt_peer.h"

namespace tarvelin::test {

class PGTLinkTest : public EDSTest {
protected:
    void SetUp() override {
        EnsureApplication();
        EDSTest::SetUp();
        peer = std::make_unique<PGTPeer>();
        pumpStepMs = 10;
        onPump = [this] {
            QCoreApplication::processEvents();
            peer->Pump();
        };
        Settings.EDSInterfaceType = 2;
        Settings.EDSIPAddress = "127.0.0.1";
        Settings.EDSServicePort = peer->Port();
        PGTSocket = {};
    }
    void TearDown() override {
        SocketCloseSocket();
        onPump = nullptr;
        peer.reset();
        EDSTest::TearDown();
    }

    // Opens the link as the program's start-up does and waits for the peer to see it.
    void Connect() {
        RealTimeEDSOpen();
        for (int pass = 0; pass < 1000 && !peer->Connected(); ++pass) PumpEvents();
        ASSERT_TRUE(peer->Connected());
    }
    void Answer(const std::string& command, std::vector<std::string> pieces) {
        peer->replies[command].push_back(std::move(pieces));
    }
    std::string Peer() const { return "PGT EDS server 127.0.0.1, port " + peer->Port(); }

    std::unique_ptr<PGTPeer> peer;
};

}  // namespace tarvelin::test
