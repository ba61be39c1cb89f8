// A fill: a colour, or a linear or radial gradient with its stops.
import { translate } from "../../i18n/language";
import { isObject, type Json } from "../../model/types";
import { Choice, ColourBox, NumberBox, Row } from "./fields";
import { fillKind, fillStops, gradientAngle, gradientLine, switchFill, type Stop } from "./model";

export function FillEditor(props: { value: Json; onChange: (fill: Json) => void }) {
  const { value, onChange } = props;
  const kind = fillKind(value);
  const kinds = [
    { value: "solid" as const, label: "Solid" },
    { value: "linear" as const, label: "Linear" },
    { value: "radial" as const, label: "Radial" },
  ];
  const stops = fillStops(value);
  const withStops = (next: Stop[]) => onChange({ ...(value as object), stops: next });
  return (
    <div className="fill-editor">
      <Choice options={kinds} value={kind} onChange={(k) => onChange(switchFill(value, k))} />
      {kind === "solid" ? (
        <ColourBox value={typeof value === "string" ? value : "#2a2a32"} onChange={onChange} />
      ) : (
        <>
          {stops.map(([position, colour], index) => (
            <div className="stop" key={index}>
              <ColourBox
                value={colour}
                onChange={(c) => withStops(stops.map((s, i) => (i === index ? [s[0], c] : s)))}
              />
              <NumberBox
                value={position * 100}
                min={0}
                max={100}
                suffix="%"
                onChange={(p) =>
                  withStops(stops.map((s, i) => (i === index ? [p / 100, s[1]] : s)))
                }
              />
              <button
                className="ghost icon"
                title={translate("Remove")}
                disabled={stops.length <= 2}
                onClick={() => withStops(stops.filter((_, i) => i !== index))}
              >
                ×
              </button>
            </div>
          ))}
          <button
            className="ghost"
            onClick={() => withStops([...stops, [1, stops[stops.length - 1]?.[1] ?? "#ffffff"]])}
          >
            {"+ "}
            {translate("Colour")}
          </button>
          {kind === "linear" && isObject(value) && (
            <Row label="Angle">
              <NumberBox
                value={gradientAngle(Array.isArray(value.linear) ? value.linear : [0, 0, 0, 1])}
                step={15}
                suffix="°"
                onChange={(a) => onChange({ ...value, linear: gradientLine(a) })}
              />
            </Row>
          )}
          {kind === "radial" && isObject(value) && Array.isArray(value.radial) && (
            <Row label="Size">
              <NumberBox
                value={(Number(value.radial[2]) || 0.7) * 100}
                min={1}
                suffix="%"
                onChange={(r) =>
                  onChange({ ...value, radial: [value.radial[0], value.radial[1], r / 100] })
                }
              />
            </Row>
          )}
        </>
      )}
    </div>
  );
}
