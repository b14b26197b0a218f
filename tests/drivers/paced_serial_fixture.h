#pragma once
// A serial driver against a controller model that paces its replies on the
// driven clock: each pass of the event pump hands the line what is due.

#include <QCoreApplication>

#include <cstddef>
#include <string>

#include "paced_replies.h"
#include "serial_fixture.h"

namespace tarvelin::test {

template <class Model, std::size_t (*Frame)(const std::string&)>
class PacedSerialTest : public SerialDriverTest {
protected:
    // Opens interface `interfaceType` through `init` on the paced peer.
    void StartPaced(int interfaceType, void (*init)()) {
        Settings.InterfaceType = interfaceType;
        Settings.PHAHardwarePresent = true;
        UseDevice(peer.Device());
        peer.SetAnswer([this](const std::string& command) { return model.Answer(command); });
        onPump = [this] {
            PeerSettling::SettleAll();
            QCoreApplication::processEvents();
            paced.Pump(peer, clock().Milliseconds());
        };
        init();
        ASSERT_TRUE(op().boxes.empty()) << op().boxes.front().text;
    }
    void TearDown() override {
        // Whatever is still queued goes before the peer does.
        onPump = nullptr;
        SerialDriverTest::TearDown();
    }

    PacedReplies paced;
    Model model{paced};
    BytePeer peer{Frame};
    int next = 31001;
};

}  // namespace tarvelin::test
