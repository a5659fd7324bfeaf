#pragma once
// The shard choice: the shards of the last server list in a sortable list; the preselected shard
// (the one chosen last time) is taken by next, choose or Enter. Choosing sends the select-server
// request, and the login server answers with the relay to the game server.
#include "gumps/Gump.h"

#include <cstdint>

class CButtonGump;
class CScrollChoiceGump;

class ShardGump : public CGump {
public:
    ShardGump();
    ~ShardGump() override;

    CScrollChoiceGump* GetServerList() { return serverList; }
    // Chooses the shard and deletes the screen.
    void ChooseShard(int id);
    // Chooses the preselected shard when it names an entry with a name.
    void ChooseSelected();

    bool IsPointInside(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnKey(int key) override;
    void OnEnterKey() override;

    std::int32_t preselectedId = 0;
    char preselectedName[64] = {};
    CButtonGump* nextButton = nullptr;
    CButtonGump* backButton = nullptr;
    CButtonGump* chooseButton = nullptr;
    CScrollChoiceGump* serverList = nullptr;
};

// The shard choice without the screen: the shard's name (when a named entry has the id), the
// remembered id, the select-server request and the creation record's shard byte.
void SelectShard(int id);

// Button callbacks; they act on g_pShardGump.
void OnShardNextButton(CGump*);
void OnShardChooseButton(CGump*);
void LeaveShardChoice(CGump*);
// The sort buttons of the shard list, given the list.
void SortServersByTimeZone(CGump* list);
void SortServersByLoad(CGump* list);
void SortServersByPing(CGump* list);
