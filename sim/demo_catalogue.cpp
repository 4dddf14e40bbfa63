/*
 * Builds the demo site's starting SiteData from the constant tables here: the sellers, two demo
 * users, and fifty auctions whose times are set relative to the given now. Each kItems row becomes
 * an Auction, with its id, pictures, region, quantity and extension flag derived from the row's
 * index. A row with bids also gets a leader from kBidders and a secret highest amount, and every
 * row gets a public log from demoLog. Apart from now and the random passwords for demo users given
 * none, every call builds the same data.
 */
#include "sim/demo_catalogue.h"

#include <array>
#include <random>

#include "sorvikan/version.h"

namespace sorvikan::sim {

namespace {

// demoCatalogue copies these fields into Seller in this order.
struct DemoSeller {
    const char* id;
    int rating;
    int good;
    int bad;
    bool isNew;
    bool isStore;
};

// Items refer to their seller by index into this array.
constexpr std::array<DemoSeller, 6> kSellers{{
    {"tokyo_gadget", 12345, 12400, 55, false, false},
    {"sorvi_camera_store", 58210, 58400, 190, false, true},
    {"kyoto_antiques", 873, 880, 7, false, false},
    {"new_seller_hana", 0, 0, 0, true, false},
    {"hokkaido_taro", 42, 43, 1, false, false},
    {"osaka_books", 2150, 2161, 11, false, false},
}};

// Leaders are picked by item index and log bidders by salt plus entry index, both modulo the five
// entries.
constexpr std::array<const char*, 5> kBidders{"bidder_kenji", "yuki_collector", "hiro_1985",
                                              "mika_shop_fan", "taka_bid"};

// Auctions take a region by item index modulo six.
constexpr std::array<const char*, 6> kRegions{"東京都", "大阪府", "京都府", "北海道", "福岡県", ""};

// How an auction of the demo stands.
enum Kind : char {
    // Only Deleted and BoughtOut get special handling in demoCatalogue. The ended kinds come from
    // a negative endMinutes together with the row's bids and prices.
    Running = 'r',
    EndedWon = 'e',
    EndedReserveMissed = 'n',
    EndedUnsold = 'z',
    Deleted = 'd',
    BoughtOut = 'b',
};

struct DemoItem {
    const char* title;
    const char* category1;
    const char* category2;
    // An index into kSellers.
    int seller;
    int startPrice;
    int currentPrice;
    int bids;
    long endMinutes;  // from now; negative for ended auctions
    // A buy-now price or reserve of 0 leaves that feature off, since applyBid acts only on values
    // above 0.
    int buyNowPrice;
    int reservePrice;
    int server;
    // A set of kPay bit flags ORed together; 0 means none.
    unsigned payment;
    int pictures;  // -1: one picture on an outside host
    Kind kind;
};

// clang-format off
constexpr std::array<DemoItem, 50> kItems{{
    {"ノートパソコン 14インチ メモリ16GB SSD512GB 美品", "コンピュータ", "ノートパソコン", 0, 30000, 41500, 12, 7, 0, 0, 1, kPayEBank | kPayJapanNet, 3, Running},
    {"デジタル一眼レフカメラ ボディ 元箱付き", "家電、AV、カメラ", "カメラ", 1, 50000, 50000, 0, 15, 68000, 0, 0, kPayMizuho | kPayMufg, 2, Running},
    {"伊万里焼 染付 大皿 明治期", "アンティーク、コレクション", "陶芸", 2, 8000, 12600, 5, 45, 0, 20000, 0, 0, 2, Running},
    {"手編み マフラー 新品 ウール100%", "ファッション", "小物", 3, 1500, 1500, 0, 90, 0, 0, 0, kPayJapanNet, 1, Running},
    {"北海道産 じゃがいも 男爵 10kg", "食品、飲料", "野菜", 4, 2000, 2600, 3, 180, 0, 0, 2, 0, 1, Running},
    {"文庫本 まとめて 30冊 ミステリー", "本、雑誌", "文学、小説", 5, 1000, 3300, 9, 300, 0, 0, 0, kPayEBank, 2, Running},
    {"ゲーム機 本体 コントローラー2個付き", "おもちゃ、ゲーム", "テレビゲーム", 0, 15000, 21000, 18, 4, 0, 0, 1, kPayEBank | kPayMizuho, 3, Running},
    {"望遠レンズ 70-200mm F2.8 手ぶれ補正", "家電、AV、カメラ", "レンズ", 1, 80000, 92000, 6, 600, 120000, 0, 3, kPayMufg, 2, Running},
    {"古伊万里 蕎麦猪口 五客揃い", "アンティーク、コレクション", "陶芸", 2, 5000, 5000, 0, 1440, 0, 0, 0, 0, 1, Running},
    {"子供用 自転車 16インチ 補助輪付き", "スポーツ、レジャー", "自転車", 4, 3000, 4800, 4, 2880, 0, 0, 0, 0, 1, Running},
    {"腕時計 自動巻き ステンレス 日本製", "ファッション", "腕時計", 0, 20000, 33800, 21, 12, 0, 35000, 2, kPayJapanNet, 2, Running},
    {"液晶モニター 27インチ 4K", "コンピュータ", "ディスプレイ", 0, 18000, 19500, 2, 25, 0, 0, 0, kPayEBank, 1, Running},
    {"ミラーレスカメラ 標準ズームキット", "家電、AV、カメラ", "カメラ", 1, 45000, 45000, 0, 4320, 59800, 0, 1, kPayMizuho | kPayMufg, 3, Running},
    {"漫画 全巻セット 1～42巻", "本、雑誌", "漫画、コミック", 5, 6000, 9100, 8, 200, 0, 0, 0, kPayEBank, 2, Running},
    {"鉄道模型 Nゲージ 車両セット", "おもちゃ、ゲーム", "鉄道模型", 4, 4000, 7700, 11, 35, 0, 0, 2, 0, 2, Running},
    {"着物 訪問着 正絹 仕立て上がり", "ファッション", "和服", 2, 10000, 10000, 0, 5760, 0, 25000, 0, 0, 2, Running},
    {"電動アシスト自転車 バッテリー2個", "スポーツ、レジャー", "自転車", 3, 30000, 30500, 1, 55, 0, 0, 0, 0, 1, Running},
    {"ワイヤレスイヤホン ノイズキャンセリング", "家電、AV、カメラ", "オーディオ機器", 0, 5000, 8900, 14, 3, 12000, 0, 1, kPayEBank | kPayJapanNet | kPayMizuho | kPayMufg, 1, Running},
    {"万年筆 14金ペン先 未使用", "事務、店舗用品", "筆記具", 2, 3000, 6200, 7, 150, 0, 0, 0, 0, 1, Running},
    {"料理本 和食の基本 3冊セット", "本、雑誌", "料理、グルメ", 5, 500, 500, 0, 240, 1200, 0, 0, kPayEBank, 1, Running},
    {"プラモデル 戦艦 1/700 未組立", "おもちゃ、ゲーム", "プラモデル", 4, 1200, 2350, 6, 20, 0, 0, 2, 0, 2, Running},
    {"コンパクトデジカメ 光学30倍ズーム", "家電、AV、カメラ", "カメラ", 1, 12000, 14200, 3, 720, 0, 0, 3, kPayMufg, 2, Running},
    {"江戸切子 ロックグラス ペア 桐箱入り", "アンティーク、コレクション", "ガラス", 2, 9000, 11000, 2, 1000, 0, 0, 0, 0, 1, Running},
    {"ランニングシューズ 26.5cm 新品", "スポーツ、レジャー", "ランニング", 3, 4000, 4000, 0, 10, 6500, 0, 0, kPayJapanNet, 1, Running},
    {"タブレット 10インチ Wi-Fiモデル 64GB", "コンピュータ", "タブレット", 0, 15000, 22800, 16, 6, 0, 0, 1, kPayEBank, 3, Running},
    {"古地図 江戸名所図 木版", "アンティーク、コレクション", "古書、古文書", 2, 20000, 20000, 0, 8000, 0, 50000, 0, 0, -1, Running},
    {"キャンプ用 テント 4人用", "スポーツ、レジャー", "アウトドア", 4, 6000, 9800, 10, 130, 0, 0, 2, 0, 2, Running},
    {"洋書 写真集 ハードカバー", "本、雑誌", "洋書", 5, 2000, 2100, 1, 400, 0, 0, 0, kPayEBank, 0, Running},
    {"ボードゲーム 日本語版 拡張セット付き", "おもちゃ、ゲーム", "ボードゲーム", 3, 3000, 4500, 5, 70, 0, 0, 0, 0, 1, Running},
    {"三脚 カーボン製 雲台付き", "家電、AV、カメラ", "カメラアクセサリー", 1, 9000, 9600, 2, 2000, 15000, 0, 1, kPayMizuho, 1, Running},
    {"メカニカルキーボード 日本語配列", "コンピュータ", "キーボード", 0, 4000, 7300, 9, 16, 0, 0, 2, kPayEBank | kPayJapanNet, 1, Running},
    {"茶道具 棗 漆塗り 共箱", "アンティーク、コレクション", "茶道具", 2, 15000, 18500, 4, 360, 0, 0, 0, 0, 2, Running},
    {"野球グローブ 硬式 内野手用", "スポーツ、レジャー", "野球", 4, 5000, 5000, 0, 3000, 0, 0, 0, 0, 1, Running},
    {"児童書 絵本 20冊 セット", "本、雑誌", "絵本", 5, 800, 1900, 7, 95, 0, 0, 0, kPayEBank, 1, Running},
    {"フィギュア 限定版 未開封", "おもちゃ、ゲーム", "フィギュア", 3, 7000, 15500, 23, 8, 0, 0, 3, 0, 2, Running},
    {"外付けHDD 4TB USB3.0", "コンピュータ", "ストレージ", 0, 6000, 6800, 3, 480, 9800, 0, 0, kPayEBank, 1, Running},
    {"ビデオカメラ 4K 手ぶれ補正", "家電、AV、カメラ", "ビデオカメラ", 1, 25000, 25000, 0, 7000, 38000, 0, 1, kPayMufg, 2, Running},
    {"掛け軸 山水画 肉筆", "アンティーク、コレクション", "掛軸", 2, 12000, 14000, 3, 1700, 0, 30000, 0, 0, 1, Running},
    {"ゴルフクラブ アイアン 6本セット", "スポーツ、レジャー", "ゴルフ", 4, 15000, 19000, 6, 250, 0, 0, 2, 0, 2, Running},
    {"辞書 広辞苑 第七版", "本、雑誌", "辞典", 5, 3000, 3000, 0, 26, 0, 0, 0, kPayEBank, 1, Running},
    // Ended, deleted and bought-out auctions.
    {"ノートパソコン 13インチ 軽量モデル", "コンピュータ", "ノートパソコン", 0, 20000, 36000, 19, -30, 0, 0, 1, kPayEBank, 2, EndedWon},
    {"レトロ ラジオ 昭和 真空管", "アンティーク、コレクション", "ラジオ", 2, 5000, 9000, 6, -180, 0, 15000, 0, 0, 1, EndedReserveMissed},
    {"スニーカー 27cm 限定カラー", "ファッション", "靴", 3, 8000, 8000, 0, -60, 0, 0, 0, 0, 1, EndedUnsold},
    {"単焦点レンズ 50mm F1.4", "家電、AV、カメラ", "レンズ", 1, 30000, 39000, 8, -1500, 0, 0, 2, kPayMufg, 1, EndedWon},
    {"古い切手 コレクション アルバム", "アンティーク、コレクション", "切手", 2, 2000, 2000, 0, 600, 0, 0, 0, 0, 1, Deleted},
    {"ゲームソフト 5本セット", "おもちゃ、ゲーム", "テレビゲーム", 4, 2500, 6000, 2, 900, 6000, 0, 0, 0, 1, BoughtOut},
    // A few more running ones near their end, for bidding demos.
    {"スマートウォッチ 心拍計 GPS", "家電、AV、カメラ", "ウェアラブル", 0, 8000, 11200, 7, 2, 0, 0, 1, kPayEBank | kPayJapanNet, 2, Running},
    {"木製 ダイニングテーブル 4人掛け", "住まい、インテリア", "テーブル", 4, 10000, 10000, 0, 5, 0, 0, 0, 0, 1, Running},
    {"英会話 教材 CD付き 一式", "本、雑誌", "語学", 5, 1500, 2400, 4, 9, 0, 0, 2, kPayEBank, 1, Running},
    {"カメラバッグ 防水 大容量", "家電、AV、カメラ", "カメラアクセサリー", 1, 3000, 3300, 1, 11, 5800, 0, 0, kPayMizuho, 1, Running},
}};
// clang-format on

struct PictureSize {
    int width;
    int height;
};
// Picture p of item i takes size (i + p) modulo 5, so the two pictures of item 1 are 400x150 and
// 120x300.
constexpr std::array<PictureSize, 5> kPictureSizes{
    {{300, 225}, {400, 150}, {120, 300}, {134, 100}, {60, 40}}};

// Gives 24 lowercase letters drawn from std::random_device, for demo users who were given no
// password.
std::string randomPassword() {
    std::random_device device;
    std::string out;
    for (int i = 0; i < 24; ++i) out += static_cast<char>('a' + device() % 26);
    return out;
}

// A plausible public log for an auction with bids: the start, then bids climbing to the current
// price, the leader last.
std::vector<BidLogEntry> demoLog(const Auction& a, WallMicros startTime, WallMicros lastTime,
                                 std::size_t salt) {
    // The start entry is always present. Bids are spaced evenly so that the last lands one step
    // before lastTime, and the amounts climb linearly to the current price. For 30,000 to 41,500
    // over 12 bids, the first entry is 30,958 and the twelfth is 41,500.
    std::vector<BidLogEntry> log;
    log.push_back(BidLogEntry{startTime, BidLogEntry::Kind::Start, "", a.startPrice, ""});
    if (a.bidCount <= 0) return log;
    const WallMicros step = (lastTime - startTime) / (a.bidCount + 1);
    for (int i = 0; i < a.bidCount; ++i) {
        const bool last = i == a.bidCount - 1;
        BidLogEntry entry;
        entry.time = startTime + step * (i + 1);
        // Earlier entries rotate through kBidders starting from salt, and one that lands on the
        // leader is swapped for the entry seven places on. Only the final entry is forced to be
        // the leader.
        entry.bidder = last ? a.highestBidder
                            : kBidders[(salt + static_cast<std::size_t>(i)) % kBidders.size()];
        if (!last && entry.bidder == a.highestBidder)
            entry.bidder = kBidders[(salt + 7) % kBidders.size()];
        entry.amount =
            a.startPrice + static_cast<int>(static_cast<long long>(a.currentPrice - a.startPrice) *
                                            (i + 1) / a.bidCount);
        // Every third entry, i = 2, 5, 8 and so on, is marked AutoBid.
        entry.kind = (i % 3 == 2) ? BidLogEntry::Kind::AutoBid : BidLogEntry::Kind::Bid;
        log.push_back(std::move(entry));
    }
    return log;
}

}  // namespace

SiteData demoCatalogue(WallMicros now, const std::map<std::string, std::string>& passwords) {
    SiteData data;
    data.latestVersion = kVersion;
    for (const auto& s : kSellers)
        data.sellers[s.id] = Seller{s.id, s.rating, s.good, s.bad, s.isNew, s.isStore};
    // Each demo user gets the given password when it is present and non-empty, and a random one
    // otherwise.
    for (const char* id : {kDemoUser1, kDemoUser2}) {
        auto given = passwords.find(id);
        data.users[id] =
            User{id, given != passwords.end() && !given->second.empty() ? given->second
                                                                        : randomPassword()};
    }

    constexpr WallMicros kMinute = 60 * kMicrosPerSecond;
    for (std::size_t i = 0; i < kItems.size(); ++i) {
        const DemoItem& item = kItems[i];
        Auction a;
        // Ids step by 7919 from s1000000001, so item 0 is s1000000001 and item 1 is s1000007920.
        a.id = "s" + std::to_string(1000000001 + i * 7919);
        a.title = item.title;
        a.category1 = item.category1;
        a.category2 = item.category2;
        a.sellerId = kSellers[static_cast<std::size_t>(item.seller)].id;
        a.startPrice = item.startPrice;
        a.currentPrice = item.currentPrice;
        a.bidCount = item.bids;
        a.buyNowPrice = item.buyNowPrice;
        a.reservePrice = item.reservePrice;
        a.serverNumber = item.server;
        a.paymentMethods = item.payment;
        // Quantity is 3 for items 5, 18, 31 and 44 and 1 for all others. Extension is off for
        // every index that leaves 1 modulo 4.
        a.quantity = (i % 13 == 5) ? 3 : 1;
        a.region = kRegions[i % kRegions.size()];
        a.autoExtension = i % 4 != 1;
        a.descriptionAnchor = static_cast<DescriptionAnchor>(i % 3);
        // A negative endMinutes puts the end in the past, which is how the ended rows end.
        a.endTime = now + item.endMinutes * kMinute;
        // Only rows with bids get a leader here; BoughtOut replaces it below.
        if (item.bids > 0) a.highestBidder = kBidders[i % kBidders.size()];
        a.description = {
            "ご覧いただきありがとうございます。",
            std::string(item.title) + "の出品です。状態は写真でご確認ください。",
            "落札後24時間以内にご連絡ください。発送は入金確認後2日以内に行います。",
        };
        // A value of -1 adds a single picture on an outside host; the local loop below then runs
        // zero times.
        if (item.pictures < 0) {
            a.pictures.push_back("http://pics.outside-gallery.test/p/" + a.id + "_1_320x240.jpg");
        }
        for (int p = 0; p < item.pictures; ++p) {
            const PictureSize size =
                kPictureSizes[(i + static_cast<std::size_t>(p)) % kPictureSizes.size()];
            a.pictures.push_back("/i/" + a.id + "_" + std::to_string(p + 1) + "_" +
                                 std::to_string(size.width) + "x" + std::to_string(size.height) +
                                 ".jpg");
        }
        switch (item.kind) {
            case Deleted:
                // A deleted auction stays in the map with its flag set.
                a.deleted = true;
                break;
            case BoughtOut:
                a.closedEarly = true;
                // The buy-now winner is taken two places further along kBidders than the default
                // leader.
                a.highestBidder = kBidders[(i + 2) % kBidders.size()];
                break;
            default:
                break;
        }
        if (a.highestBidder.size())
            a.maxBids[a.highestBidder] = a.currentPrice + 500 * static_cast<int>(i % 4);
        // The log starts three days plus 17 minutes per index before now or the end, whichever is
        // earlier, and its bids stop five minutes before that point.
        const WallMicros started =
            std::min(now, a.endTime) - (3 * 24 * 60 + 17 * static_cast<long long>(i)) * kMinute;
        a.log = demoLog(a, started, std::min(now, a.endTime) - 5 * kMinute, i);
        // For the bought-out row, the final log entry becomes the buy-now line.
        if (item.kind == BoughtOut) a.log.back().kind = BidLogEntry::Kind::BuyNow;
        data.auctions[a.id] = std::move(a);
    }
    // Both demo users start with empty watch lists.
    data.watchLists[kDemoUser1] = {};
    data.watchLists[kDemoUser2] = {};
    return data;
}

}  // namespace sorvikan::sim
