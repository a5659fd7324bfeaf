#pragma once
// Documents of the HTML subset the communication windows show.

class HTMLDocument {
public:
    // Frees the ring of visited link addresses.
    static void FreeVisitedLinks();
};
