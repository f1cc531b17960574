// A publisher and nothing else, for the test that kills a station outright:
//   publisher_stub <host> <port> <client id>
#include <unistd.h>

#include <cstdlib>

#include "publish/plant_publisher.h"

using namespace kvex;

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    MqttSettings s;
    s.enabled = true;
    s.host = argv[1];
    s.port = std::atoi(argv[2]);
    s.clientId = argv[3];
    PlantPublisher publisher(s, PlantPublisher::Options());
    publisher.Start();
    for (;;) pause();
}
