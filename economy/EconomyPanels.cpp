#include "economy/EconomyPanels.h"

#include "economy/CaseManager.h"
#include "economy/CaseScript.h"
#include "economy/EconomySceneData.h"
#include "economy/PointQuery.h"
#include "economy/RouletteScript.h"
#include "economy/TimerController.h"
#include "economy/invManager.h"
#include "economy/shopManager.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/WidgetFactory.h"

#include <string>

namespace economy {

namespace {

using engine::GameObject;
using ui::Placement;
using ui::vec2;

// Opaque: the menu under an economy panel does not show through.
constexpr ui::Color kPanelColor{0.05f, 0.05f, 0.08f, 1.0f};
constexpr ui::Color kOpaquePanelColor = kPanelColor;
constexpr ui::Color kSlotColor{0.2f, 0.2f, 0.25f, 0.9f};
// Titles stay clear of the balance at the top right (x 1340 on).
constexpr float kTitleWidth = 760.0f;
constexpr ui::Color kCheckColor{0.2f, 0.8f, 0.3f, 1.0f};
// Indexed by the numeric value of Rarity, so the rows must keep the order of the enum.
// buildCaseOpeningPanel copies one colour into each cell template.
constexpr std::array<ui::Color, kRarityCount> kRarityColors = {{
    {0.6f, 0.6f, 0.6f, 1.0f},  // points
    {0.3f, 0.45f, 1.0f, 1.0f},  // blue
    {0.55f, 0.3f, 0.9f, 1.0f},  // purple
    {0.9f, 0.3f, 0.8f, 1.0f},   // pink
    {0.9f, 0.2f, 0.2f, 1.0f},   // red
}};

// Dereferences without a null check, so pass only objects that carry a ui::Button, such as those
// from ui::makeButton.
ui::Button& buttonOf(GameObject& o) { return *o.getComponent<ui::Button>(); }
// Finds the caption through the child named "Text". The result is null if that child or its
// ui::Text is absent, so code that writes through it has to test it first.
ui::Text* labelOf(GameObject& o) {
    GameObject* t = o.findChild("Text");
    return t ? t->getComponent<ui::Text>() : nullptr;
}

// A full-screen panel with a title and a close button that hides it.
GameObject& screenPanel(engine::Engine& e, const std::string& name, GameObject& parent, const std::string& title) {
    GameObject& panel = ui::makePanel(e, name, parent, Placement::fill(), kPanelColor);
    ui::makeText(e, "Title", panel, Placement::at({0.5f, 0.0f}, {0.0f, 30.0f}, {kTitleWidth, 80.0f}), title,
                 56.0f);
    GameObject& close = ui::makeButton(e, "CloseButton", panel, Placement::at({1.0f, 0.0f}, {-30.0f, 30.0f}, {160.0f, 80.0f}), "Close");
    engine::ObjectRef self(&panel);
    buttonOf(close).onClick.addListener([self] {
        if (GameObject* p = self.get()) p->setActive(false);
    });
    return panel;
}

// A small message box with an OK button that hides it.
GameObject& messageBox(engine::Engine& e, const std::string& name, GameObject& parent, const std::string& message) {
    GameObject& box = ui::makePanel(e, name, parent, Placement::at({0.5f, 0.5f}, {0.0f, 0.0f}, {700.0f, 360.0f}),
                                    ui::Color{0.1f, 0.1f, 0.15f, 0.97f});
    // The names "Message" and "OkButton" matter: buildInventory looks both up by name to turn a
    // plain message box into a sell dialog. Renaming either child here would make those lookups
    // fail.
    ui::makeText(e, "Message", box, Placement::at({0.5f, 0.0f}, {0.0f, 40.0f}, {640.0f, 160.0f}), message, 44.0f);
    GameObject& ok = ui::makeButton(e, "OkButton", box, Placement::at({0.5f, 1.0f}, {0.0f, -40.0f}, {220.0f, 90.0f}), "OK");
    engine::ObjectRef self(&box);
    buttonOf(ok).onClick.addListener([self] {
        if (GameObject* p = self.get()) p->setActive(false);
    });
    // Starts hidden, so whoever keeps the returned reference has to activate the box to show it.
    box.setActive(false);
    return box;
}

GameObject& makeToggle(engine::Engine& e, const std::string& name, GameObject& parent, const Placement& at) {
    GameObject& o = ui::makeRect(e, name, parent, at);
    o.addComponent<ui::Image>().color = kSlotColor;
    o.addComponent<ui::Toggle>().look = ui::Toggle::Look::Frame;
    return o;
}

// --- Shop ---

void buildShop(engine::Engine& e, GameObject& root, EconomyPanels& out) {
    GameObject& panel = screenPanel(e, "ShopPanel", root, "Case shop");
    shopManager* shop = out.shop;
    const auto& offers = shopOffers();
    for (int k = 0; k < core::kCaseKindCount; ++k) {
        const auto& kind = *core::findCaseKind(k);
        const float x = -630.0f + 420.0f * static_cast<float>(k);
        GameObject& picture =
            ui::makeRect(e, std::string(kind.labelWord) + "Picture", panel,
                         Placement::at({0.5f, 0.0f}, {x - 130.0f, 150.0f}, {100.0f, 100.0f}));
        auto& image = picture.addComponent<ui::Image>();
        image.sprite = casePicture(k);
        image.raycastTarget = false;
        ui::makeText(e, std::string(kind.labelWord) + "Label", panel,
                     Placement::at({0.5f, 0.0f}, {x + 55.0f, 165.0f}, {280.0f, 70.0f}),
                     std::string(kind.labelWord) + " case", 40.0f);
        int row = 0;
        for (const ShopOffer& offer : offers) {
            if (static_cast<int>(offer.kind) != k) continue;
            const std::string caption = std::to_string(offer.quantity) + (offer.quantity == 1 ? " case\n" : " cases\n") +
                                        bpText(offer.price);
            GameObject& b = ui::makeButton(e, offer.handler, panel,
                                           Placement::at({0.5f, 0.0f}, {x, 270.0f + 170.0f * static_cast<float>(row)}, {360.0f, 140.0f}),
                                           caption);
            engine::Ref<shopManager> ref(shop);
            const ShopOffer* o = &offer;
            buttonOf(b).onClick.addListener([ref, o] {
                if (shopManager* s = ref.get()) s->buy(*o);
            });
            ++row;
        }
    }
    shop->success_panel = &messageBox(e, "SuccessPanel", panel, "Purchase complete");
    shop->notenough_panel = &messageBox(e, "NotEnoughPanel", panel, "Not enough BP");
    panel.setActive(false);
    out.shopPanel = &panel;
}

// --- Inventory ---

struct GridRefs {
    // The three vectors run in parallel: entry i of each belongs to inventory slot i, so they have
    // to be filled together and in slot order.
    std::vector<engine::Ref<ui::Toggle>> toggles;
    std::vector<engine::Ref<ui::Image>> images;
    std::vector<engine::ObjectRef> checks;
};

GridRefs buildGrid(engine::Engine& e, GameObject& grid, const std::string& prefix) {
    GridRefs refs;
    constexpr int kColumns = 10;
    for (int i = 0; i < kInventoryCapacity; ++i) {
        const int col = i % kColumns, row = i / kColumns;
        GameObject& slot = makeToggle(e, prefix + std::to_string(i), grid,
                                      Placement::at({0.0f, 0.0f},
                                                    {15.0f + 170.0f * static_cast<float>(col),
                                                     10.0f + 120.0f * static_cast<float>(row)},
                                                    {160.0f, 110.0f}));
        // Square, as the pictures are.
        GameObject& picture =
            ui::makeRect(e, "Picture", slot, Placement::at({0.5f, 0.5f}, {0.0f, 0.0f}, {104.0f, 104.0f}));
        auto& image = picture.addComponent<ui::Image>();
        image.raycastTarget = false;
        GameObject& check = ui::makePanel(e, "Equipped", slot, Placement::at({1.0f, 0.0f}, {-14.0f, 14.0f}, {24.0f, 24.0f}), kCheckColor);
        check.getComponent<ui::Panel>()->raycastTarget = false;
        refs.toggles.emplace_back(slot.getComponent<ui::Toggle>());
        refs.images.emplace_back(&image);
        refs.checks.emplace_back(&check);
    }
    return refs;
}

void buildInventory(engine::Engine& e, GameObject& root, EconomyPanels& out) {
    GameObject& panel = screenPanel(e, "InventoryPanel", root, "Inventory");
    invManager& inv = panel.addComponent<invManager>();
    engine::Ref<invManager> ref(&inv);
    inv.ClassCostValues = defaultClassCostValues();
    inv.knives_image = weaponPictures();
    inv.gloves_image = glovePictures();
    inv._shM = out.shop;

    GameObject& weaponsGrid = ui::makeRect(e, "WeaponsGrid", panel, Placement::at({0.5f, 0.0f}, {0.0f, 240.0f}, {1700.0f, 600.0f}));
    GameObject& glovesGrid = ui::makeRect(e, "GlovesGrid", panel, Placement::at({0.5f, 0.0f}, {0.0f, 240.0f}, {1700.0f, 600.0f}));
    glovesGrid.setActive(false);

    GridRefs w = buildGrid(e, weaponsGrid, "WeaponSlot");
    GridRefs g = buildGrid(e, glovesGrid, "GloveSlot");
    inv.knives_slots = w.toggles;
    inv.knives_images = w.images;
    inv.knives_checks = w.checks;
    inv.gloves_slots = g.toggles;
    inv.gloves_images = g.images;
    inv.gloves_checks = g.checks;
    // The name of the selected item, beside the equip and sell buttons.
    GameObject& selected = ui::makeText(
        e, "SelectedName", panel, Placement::at({0.0f, 1.0f}, {40.0f, -85.0f}, {460.0f, 90.0f}), "", 36.0f);
    engine::Ref<ui::Text> selectedName(selected.getComponent<ui::Text>());
    auto showName = [selectedName](const engine::Ref<ui::Image>& picture, bool on) {
        if (ui::Text* t = selectedName.get())
            t->text = on && picture ? itemTitle(picture->sprite) : std::string();
    };
    for (int i = 0; i < kInventoryCapacity; ++i) {
        const auto k = static_cast<std::size_t>(i);
        w.toggles[k]->onValueChanged.addListener([ref, i, showName, picture = w.images[k]](bool on) {
            if (invManager* m = ref.get()) on ? m->selectSlot_knives(i) : m->deselectSlot();
            showName(picture, on);
        });
        g.toggles[k]->onValueChanged.addListener([ref, i, showName, picture = g.images[k]](bool on) {
            if (invManager* m = ref.get()) on ? m->selectSlot_gloves(i) : m->deselectSlotGloves();
            showName(picture, on);
        });
    }

    // Tabs.
    engine::ObjectRef wRef(&weaponsGrid), gRef(&glovesGrid);
    GameObject& wTab = ui::makeButton(e, "WeaponsTab", panel, Placement::at({0.5f, 0.0f}, {-160.0f, 140.0f}, {300.0f, 80.0f}), "Weapons");
    GameObject& gTab = ui::makeButton(e, "GlovesTab", panel, Placement::at({0.5f, 0.0f}, {160.0f, 140.0f}, {300.0f, 80.0f}), "Gloves");

    // Equip, sell and the sell dialogs, one set per inventory, shown with its grid.
    auto actions = [&](GameObject& grid, const std::string& prefix, bool gloves) {
        // Equip on the left half of the bar, Sell on the right, a gap between.
        GameObject& bar = ui::makeRect(e, prefix + "Actions", panel,
                                       Placement::at({0.5f, 1.0f}, {0.0f, -40.0f}, {900.0f, 170.0f}));
        engine::ObjectRef barRef(&bar);
        GameObject& equip = ui::makeButton(
            e, "EquipButton", bar, Placement::at({0.0f, 0.5f}, {20.0f, 0.0f}, {400.0f, 160.0f}), "Equip");
        GameObject& sell = ui::makeButton(
            e, "SellButton", bar, Placement::at({1.0f, 0.5f}, {-20.0f, 0.0f}, {400.0f, 160.0f}), "Sell");
        // The sell caption is four lines ("Sell", two blank, the price); both read alike.
        for (GameObject* b : {&equip, &sell})
            if (ui::Text* t = labelOf(*b)) t->fontSize = 34.0f;
        GameObject& dialog = messageBox(e, prefix + "SellDialog", panel, "");
        GameObject& confirm = *dialog.findChild("OkButton");
        if (ui::Text* t = labelOf(confirm)) t->text = "Sell";
        confirm.getComponent<ui::RectTransform>()->anchoredPosition.x = -140.0f;
        GameObject& cancel = ui::makeButton(e, "CancelButton", dialog, Placement::at({0.5f, 1.0f}, {140.0f, -40.0f}, {220.0f, 90.0f}), "Cancel");
        buttonOf(cancel).onClick.addListener([dialogRef = engine::ObjectRef(&dialog)] {
            if (GameObject* d = dialogRef.get()) d->setActive(false);
        });
        engine::ObjectRef dialogRef(&dialog);
        buttonOf(sell).onClick.addListener([dialogRef] {
            if (GameObject* d = dialogRef.get()) d->setActive(true);
        });
        buttonOf(confirm).onClick.addListener([ref, gloves] {
            if (invManager* m = ref.get()) gloves ? m->SellItemGloves() : m->SellItem();
        });
        buttonOf(equip).onClick.addListener([ref, gloves] {
            if (invManager* m = ref.get()) gloves ? m->EquipItemGloves() : m->EquipItem();
        });
        const std::size_t k = gloves ? 1 : 0;
        inv.cost_texts[k] = dialog.findChild("Message")->getComponent<ui::Text>();
        inv.cost_texts[k + 2] = labelOf(sell);
        (gloves ? inv.equipitem_btnGloves : inv.equipitem_btn) = &buttonOf(equip);
        (gloves ? inv.sellitem_btnGloves : inv.sellitem_btn) = &buttonOf(sell);
        bar.setActive(grid.activeSelf());
        return barRef;
    };
    engine::ObjectRef wBar = actions(weaponsGrid, "Weapons", false);
    engine::ObjectRef gBar = actions(glovesGrid, "Gloves", true);
    auto show = [wRef, gRef, wBar, gBar, ref](bool gloves) {
        for (auto [o, on] : {std::pair{wRef.get(), !gloves}, std::pair{wBar.get(), !gloves}, std::pair{gRef.get(), gloves},
                             std::pair{gBar.get(), gloves}})
            if (o) o->setActive(on);
        if (invManager* m = ref.get()) gloves ? m->updateInvGloves() : m->updateInv();
    };
    buttonOf(wTab).onClick.addListener([show] { show(false); });
    buttonOf(gTab).onClick.addListener([show] { show(true); });

    panel.setActive(false);
    out.inventoryPanel = &panel;
    out.inventory = &inv;
}

// --- Cases ---

void buildCases(engine::Engine& e, GameObject& root, EconomyPanels& out) {
    GameObject& panel = screenPanel(e, "CasePanel", root, "Cases");
    CaseManager& cm = panel.addComponent<CaseManager>();
    engine::Ref<CaseManager> ref(&cm);
    std::array<engine::Ref<ui::Text>*, 4> texts = {&cm.knivesCase_text, &cm.eliteknivesCase_text, &cm.glovesCase_text,
                                                   &cm.eliteglovesCase_text};
    for (int k = 0; k < core::kCaseKindCount; ++k) {
        const auto& kind = *core::findCaseKind(k);
        GameObject& slot = makeToggle(e, std::string(kind.labelWord) + "CaseSlot", panel,
                                      Placement::at({0.5f, 0.5f}, {-630.0f + 420.0f * static_cast<float>(k), -80.0f}, {380.0f, 380.0f}));
        ui::makeText(e, "Name", slot, Placement::at({0.5f, 0.0f}, {0.0f, 20.0f}, {360.0f, 60.0f}),
                     std::string(kind.labelWord) + " case", 44.0f);
        GameObject& picture =
            ui::makeRect(e, "Picture", slot, Placement::at({0.5f, 0.5f}, {0.0f, 0.0f}, {210.0f, 210.0f}));
        auto& image = picture.addComponent<ui::Image>();
        image.sprite = casePicture(k);
        image.raycastTarget = false;
        GameObject& count = ui::makeText(
            e, "Count", slot, Placement::at({0.5f, 1.0f}, {0.0f, -20.0f}, {360.0f, 60.0f}), "0", 48.0f);
        *texts[static_cast<std::size_t>(k)] = count.getComponent<ui::Text>();
        auto* toggle = slot.getComponent<ui::Toggle>();
        cm.cases_slots.emplace_back(toggle);
        toggle->onValueChanged.addListener([ref, k](bool on) {
            CaseManager* m = ref.get();
            if (!m) return;
            for (std::size_t i = 0; i < m->cases_slots.size(); ++i)
                if (ui::Toggle* t = m->cases_slots[i].get()) t->setIsOnWithoutNotify(static_cast<int>(i) == k);
            if (on) m->selectSlot(k);
        });
    }
    cm.deselectSlot();
    GameObject& open = ui::makeButton(e, "OpenCaseButton", panel, Placement::at({0.5f, 1.0f}, {0.0f, -120.0f}, {420.0f, 130.0f}), "Open");
    GameObject& open2 = ui::makeButton(e, "OpenCaseButton2", panel, Placement::at({1.0f, 1.0f}, {-200.0f, -120.0f}, {300.0f, 110.0f}), "Open case");
    for (GameObject* b : {&open, &open2})
        buttonOf(*b).onClick.addListener([ref] {
            if (CaseManager* m = ref.get()) m->openCase();
        });
    cm.openCase_btn = &buttonOf(open);
    cm.openCase_btn2 = &buttonOf(open2);
    cm.inv_manager = out.inventory;
    cm.shop_manager = out.shop;

    // Openings and the result panel sit above every economy panel.
    GameObject& openings = ui::makeRect(e, "CaseOpenings", root, Placement::fill());
    GameObject& drop =
        ui::makePanel(e, "DropPanel", root, Placement::at({0.5f, 0.5f}, {0.0f, 0.0f}, {800.0f, 600.0f}),
                      ui::Color{0.12f, 0.12f, 0.17f, 1.0f});
    ui::makeText(e, "Title", drop, Placement::at({0.5f, 0.0f}, {0.0f, 40.0f}, {700.0f, 70.0f}), "You got", 52.0f);
    GameObject& picture =
        ui::makeRect(e, "FinalDrop", drop, Placement::at({0.5f, 0.5f}, {0.0f, -40.0f}, {260.0f, 260.0f}));
    picture.addComponent<ui::Image>();
    GameObject& dropName = ui::makeText(
        e, "ItemName", drop, Placement::at({0.5f, 1.0f}, {0.0f, -140.0f}, {760.0f, 60.0f}), "", 44.0f);
    GameObject& ok = ui::makeButton(e, "CloseButton", drop, Placement::at({0.5f, 1.0f}, {0.0f, -40.0f}, {240.0f, 90.0f}), "OK");
    engine::ObjectRef dropRef(&drop);
    buttonOf(ok).onClick.addListener([dropRef] {
        if (GameObject* d = dropRef.get()) d->setActive(false);
    });
    drop.setActive(false);

    engine::Engine* eng = &e;
    cm.opencase_panel = [eng](GameObject& parent) { return buildCaseOpeningPanel(*eng, parent); };
    cm.parent_panel = &openings;
    cm.finalDrop = picture.getComponent<ui::Image>();
    cm.finalDropName = dropName.getComponent<ui::Text>();
    cm.dropPan = &drop;

    panel.setActive(false);
    out.casePanel = &panel;
    out.cases = &cm;
    out.openings = &openings;
    out.dropPanel = &drop;
}

}  // namespace

CaseScript* buildCaseOpeningPanel(engine::Engine& e, GameObject& parent) {
    engine::Engine::BuildScope scope(e);
    // Opaque: the case panel and the menu under it do not show through.
    GameObject& panel = ui::makePanel(e, "OpenCasePanel", parent, Placement::fill(), kOpaquePanelColor);
    GameObject& title =
        ui::makeText(e, "Title", panel, Placement::at({0.5f, 0.0f}, {0.0f, 60.0f}, {kTitleWidth, 80.0f}),
                     "Open the case", 56.0f);
    GameObject& viewport =
        ui::makePanel(e, "Reel", panel, Placement::at({0.5f, 0.5f}, {0.0f, -60.0f}, {1700.0f, 260.0f}),
                      ui::Color{0.0f, 0.0f, 0.0f, 1.0f});
    viewport.addComponent<ui::RectMask>();  // the strip shows only inside the reel
    // The strip's left edge starts so that the centre of cell 10 is under the line.
    GameObject& strip = ui::makeRect(e, "Strip", viewport, Placement::fill());
    auto& srt = *strip.getComponent<ui::RectTransform>();
    srt.place({0.5f, 0.5f}, {0.0f, 0.0f}, {200.0f, 200.0f}, {0.0f, 0.5f});
    GameObject& line = ui::makePanel(e, "CenterLine", viewport, Placement::at({0.5f, 0.5f}, {0.0f, 0.0f}, {6.0f, 280.0f}),
                                     ui::Color{1.0f, 0.85f, 0.1f, 1.0f});
    line.getComponent<ui::Panel>()->raycastTarget = false;
    GameObject& spin = ui::makeButton(
        e, "SpinButton", panel, Placement::at({0.5f, 0.5f}, {-230.0f, 200.0f}, {400.0f, 120.0f}), "Spin");
    GameObject& back = ui::makeButton(
        e, "BackButton", panel, Placement::at({0.5f, 0.5f}, {230.0f, 200.0f}, {400.0f, 120.0f}), "Back");

    CaseScript& script = viewport.addComponent<CaseScript>();
    for (int r = 0; r < kRarityCount; ++r) {
        const std::string name(rarityName(static_cast<Rarity>(r)));
        script.prefabs[static_cast<std::size_t>(r)] = CellTemplate{"cell_" + name, kRarityColors[static_cast<std::size_t>(r)], {200.0f, 200.0f}};
    }
    script.ws = defaultWSprites();
    script.sp = &strip;
    script.center_line = &line;
    script.reel = &viewport;
    script.panelRoot = &panel;
    script.openCase_btn = &buttonOf(spin);
    script.back_btn = &buttonOf(back);
    script.title = title.getComponent<ui::Text>();
    script.velocityMin = 2.5f;
    script.velocityMax = 3.5f;
    const float pitch = script.prefabs[0].size.x + script.cellSpacing;
    srt.anchoredPosition.x = -(10.0f * pitch + script.prefabs[0].size.x * 0.5f);
    strip.addComponent<ReelScroller>().script = &script;

    engine::Ref<CaseScript> ref(&script);
    buttonOf(spin).onClick.addListener([ref] {
        if (CaseScript* s = ref.get()) s->caseBttn();
    });
    buttonOf(back).onClick.addListener([ref] {
        if (CaseScript* s = ref.get()) s->leave();
    });
    return &script;
}

RouletteScript* buildWheelPanel(engine::Engine& e, GameObject& parent) {
    engine::Engine::BuildScope scope(e);
    GameObject& panel = ui::makePanel(e, "WheelPanel", parent, Placement::fill(), kOpaquePanelColor);
    ui::makeText(e, "Title", panel, Placement::at({0.5f, 0.0f}, {0.0f, 30.0f}, {kTitleWidth, 80.0f}),
                 "Prize wheel", 56.0f);
    constexpr vec2 kWheelAt{-300.0f, 20.0f};
    constexpr float kWheelSide = 720.0f;
    GameObject& wheel =
        ui::makeRect(e, "Wheel", panel, Placement::at({0.5f, 0.5f}, kWheelAt, {kWheelSide, kWheelSide}));
    wheel.addComponent<ui::Image>().sprite = "wheel";
    WheelDisc& disc = wheel.addComponent<WheelDisc>();
    disc.turn(-kWheelSegmentDegrees * 0.5f);  // at rest the pointer sits in the middle of the first segment
    // Ten equal segments with a one-degree gap between neighbours; the
    // wheel's picture draws each prize in the middle of its sector.
    for (int i = 0; i < kWheelSegments; ++i) {
        GameObject& seg = e.createObject(wheelSegmentName(i), &wheel);
        auto& s = seg.addComponent<SectorCollider>();
        s.startDegrees = kWheelSegmentDegrees * static_cast<float>(i) + 0.5f;
        s.endDegrees = s.startDegrees + kWheelSegmentDegrees - 1.0f;
        s.outerRadius = kWheelSide * 0.5f;
    }
    // The pointer over the wheel's top edge; the point it tests lies just inside the rim.
    GameObject& arrow = ui::makeRect(
        e, "CenterArrow", panel,
        Placement::at({0.5f, 0.5f}, {kWheelAt.x, kWheelAt.y - kWheelSide * 0.5f + 20.0f}, {60.0f, 70.0f}));
    arrow.addComponent<ui::Image>().sprite = "wheel_pointer";
    arrow.getComponent<ui::Image>()->raycastTarget = false;
    GameObject& prizeImage = ui::makeRect(e, "PrizeImage", panel,
                                          Placement::at({0.5f, 0.5f}, {450.0f, -120.0f}, {300.0f, 300.0f}));
    prizeImage.addComponent<ui::Image>().raycastTarget = false;
    prizeImage.setActive(false);
    GameObject& prizeText =
        ui::makeText(e, "PrizeText", panel, Placement::at({0.5f, 0.5f}, {450.0f, 100.0f}, {640.0f, 130.0f}),
                     "One spin every 8 hours", 44.0f);
    GameObject& spin = ui::makeButton(
        e, "SpinButton", panel, Placement::at({0.5f, 0.5f}, {450.0f, 230.0f}, {400.0f, 110.0f}), "Spin");
    GameObject& back = ui::makeButton(
        e, "BackButton", panel, Placement::at({0.5f, 0.5f}, {450.0f, 370.0f}, {400.0f, 110.0f}), "Back");

    RouletteScript& script = panel.addComponent<RouletteScript>();
    script.spin_btn = &buttonOf(spin);
    script.back_btn = &buttonOf(back);
    script.spin_waitTime = labelOf(spin);
    script.wheel_tr = &disc;
    script.center_arrow = &arrow;
    script.prize_text = prizeText.getComponent<ui::Text>();
    script.prize_image = prizeImage.getComponent<ui::Image>();
    engine::Ref<RouletteScript> ref(&script);
    buttonOf(spin).onClick.addListener([ref] {
        if (RouletteScript* s = ref.get()) s->startSpin();
    });
    buttonOf(back).onClick.addListener([ref] {
        if (RouletteScript* s = ref.get()) s->closeSpin();
    });
    return &script;
}

EconomyPanels buildEconomyPanels(engine::Engine& e, GameObject& parent) {
    engine::Engine::BuildScope scope(e);
    EconomyPanels out;
    GameObject& root = ui::makeRect(e, "Economy", parent, Placement::fill());
    out.root = &root;
    out.shop = &root.addComponent<shopManager>();

    buildShop(e, root, out);
    buildInventory(e, root, out);
    buildCases(e, root, out);

    GameObject& wheelParent = ui::makeRect(e, "WheelParent", root, Placement::fill());
    out.wheelParent = &wheelParent;
    out.wheel = &root.addComponent<roulleteManager>();
    out.wheel->shop_manager = out.shop;
    out.wheel->parent_panel = &wheelParent;
    engine::Engine* eng = &e;
    out.wheel->wheelOpen_panel = [eng](GameObject& p) { return buildWheelPanel(*eng, p); };

    // The balance last, so it draws over every economy panel and stays in
    // sight where BP is spent (left of each panel's close button).
    GameObject& bp = ui::makeText(
        e, "BPText", root, Placement::at({1.0f, 0.0f}, {-220.0f, 40.0f}, {360.0f, 60.0f}), "0 BP", 44.0f);
    bp.getComponent<ui::Text>()->align = ui::TextAlign::Right;
    out.bpText = &bp;
    out.shop->bpoints_text = bp.getComponent<ui::Text>();
    out.shop->Start();

    out.timer = e.findObjectOfType<TimerController>(true);
    if (!out.timer) out.timer = &e.createObject("TimerController").addComponent<TimerController>();
    return out;
}

bool backOutOfPopup(const EconomyPanels& panels) {
    auto hideIfShown = [](GameObject* o) {
        if (!o || !o->activeInHierarchy()) return false;
        o->setActive(false);
        return true;
    };
    if (hideIfShown(panels.dropPanel)) return true;
    if (panels.openings)
        for (GameObject* opening : panels.openings->children())
            if (CaseScript* reel =
                    opening->destroyPending() ? nullptr : opening->getComponentInChildren<CaseScript>()) {
                reel->leave();
                return true;
            }
    if (panels.wheelParent)
        for (GameObject* wheel : panels.wheelParent->children())
            if (RouletteScript* script =
                    wheel->destroyPending() ? nullptr : wheel->getComponent<RouletteScript>()) {
                if (!script->isRotate) script->closeSpin();
                return true;
            }
    for (GameObject* panel : {panels.shopPanel, panels.inventoryPanel})
        if (panel && panel->activeInHierarchy())
            for (GameObject* child : panel->children())
                if (child->getComponent<ui::Panel>() && child->findChild("OkButton") && hideIfShown(child))
                    return true;
    return false;
}

}  // namespace economy
