#include "rpylib.h"

const std::array<std::string_view, 6> levelNames{
    "Novice", "Intermediate Short", "Intermediate Long", "Pro Short", "Pro Long", "Grand Prix"};
const std::array<std::string_view, 6> classNames{
    "", "", "", "Basic Trainer", "Advanced Trainer", "Grand Prix"};
const std::array<std::string_view, 7> teamNames{
    "Brabham Racing Organisation", "Owen Racing Organisation", "Cooper Car Company",
    "Anglo American Racers", "Scuderia Ferrari SpA SEFAC", "Team Lotus", "Honda Racing"};
const std::array<std::string_view, 7> chassisNames{
    "Brabham BT24", "BRM P115", "Cooper T81b", "Gurney Eagle", "Ferrari 312", "Lotus 49",
    "Honda RA300"};
const std::array<std::string_view, 7> engineNames{
    "Repco V8", "BRM H16", "Maserati V12", "Weslake V12", "Ferrari V12", "Ford DFV V8",
    "Honda V12"};
const std::string_view nationCodes =
    "ARGAUSAUTBELBRACANCHICOLDENFINFRAGERGBRIREITAJPNMEXMONMORHOLNZLPORRSASPASWESUIUSAURUVEN";

std::string_view nationCode(std::size_t index) {
    if (index >= nationCount) return {};
    return nationCodes.substr(3 * index, 3);
}
