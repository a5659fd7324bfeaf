/*
 * Declares a stateless class whose one method needs no object.
 */
#pragma once

class SkipDrawHandler {
public:
    static void startup();
};
