#pragma once
// Sine, cosine and the arc tangents from the four exactly rounded operations and the square
// root alone. C libraries disagree in the last bit from one CPU to another (glibc on armhf,
// about one result in a thousand), and headings and turns reach the save: a game moved from
// one phone to another must play on identically. Accurate to a few units in the last place
// over the ranges the game uses (any angle; |x| ≤ 1 for acos).
namespace exact {

double sin(double a);
double cos(double a);
double atan(double x);
double atan2(double y, double x);
double acos(double x);

}  // namespace exact
