// Two horizontal bars for a left and a right level.
import { meterPercent } from "./levels";

export function LevelMeter({ left, right }: { left: number; right: number }) {
  return (
    <span className="level-meter">
      {[left, right].map((value, i) => (
        <span key={i} className="meter">
          <span style={{ width: `${meterPercent(value)}%` }} />
        </span>
      ))}
    </span>
  );
}
