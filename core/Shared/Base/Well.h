#pragma once

// A well of the older datagram messages: it holds nothing.
class Well {
public:
    Well();
};
