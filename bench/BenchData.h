#pragma once
// Data of the development service for the benchmarks: the demo data grown to N cash boxes and N operators.
#include <QString>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <fstream>
#include <sstream>
#include <string>

inline std::string readFile(const QString& path)
{
    std::ifstream f(path.toStdString(), std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The demo data with its cash boxes and operators repeated to `n` each, every one with its own ID and name.
inline std::string makeData(int n)
{
    rapidjson::Document d;
    const std::string demo = readFile(ZIMVARO_DEMO_DATA);
    d.Parse(demo.data(), demo.size());
    auto& a = d.GetAllocator();
    rapidjson::Value& boxes = d["cash_boxes"];
    rapidjson::Value seed(boxes, a);
    boxes.SetArray();
    for (int i = 0; i < n; ++i) {
        rapidjson::Value k(seed[static_cast<rapidjson::SizeType>(i % seed.Size())], a);
        k["ofd_id"].SetInt(300000 + i);
        k["ID"].SetInt(i + 1);
        const std::string name = "Касса №" + std::to_string(i + 1) + " — зал " + std::to_string(i % 7 + 1);
        k["local_name"].SetString(name.c_str(), static_cast<rapidjson::SizeType>(name.size()), a);
        boxes.PushBack(k, a);
    }
    // The demo operators stay first (the administrator's PIN connects); the rest are cashiers.
    rapidjson::Value& ops = d["operators"];
    const int demoOps = static_cast<int>(ops.Size());
    for (int i = demoOps; i < n; ++i) {
        rapidjson::Value o(ops[static_cast<rapidjson::SizeType>(i % demoOps)], a);
        o["id"].SetInt(i + 1);
        const std::string name = "Кассир №" + std::to_string(i + 1) + " Иванова Айгерим";
        o["name"].SetString(name.c_str(), static_cast<rapidjson::SizeType>(name.size()), a);
        const std::string pin = std::to_string(100000 + i);
        o["access_pin"].SetString(pin.c_str(), static_cast<rapidjson::SizeType>(pin.size()), a);
        o["role"].SetInt(3);
        rapidjson::Value bindings(rapidjson::kArrayType);
        for (int b = 0; b < 3; ++b)
            bindings.PushBack((i * 3 + b) % n + 1, a);
        o["bindings"] = bindings;
        ops.PushBack(o, a);
    }
    rapidjson::StringBuffer sb;
    rapidjson::Writer<rapidjson::StringBuffer> w(sb);
    d.Accept(w);
    return sb.GetString();
}
