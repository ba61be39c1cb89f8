// The news column at the left of the library: the cached list at once, a
// fresh one in the active language, foldable to a strip that marks news
// which arrived while it was folded.
import { useEffect, useRef, useState } from "react";
import { writeFlag, writeJson, writeText } from "../bridge/storage";
import { useServices, useStudio } from "../frame/context";
import { translate } from "../i18n/language";
import { readFlag, readString } from "../bridge/storage";
import {
  NEWS_KEYS,
  answerItems,
  cachedItems,
  hasNewNews,
  newestMoment,
  newsCard,
  newsTime,
  type NewsCard,
} from "./news";
import "./news.css";

export function NewsPanel() {
  const { api } = useServices();
  const lang = useStudio((s) => s.lang);
  const [items, setItems] = useState<unknown[] | null>(cachedItems);
  const [offline, setOffline] = useState(false);
  const [folded, setFolded] = useState(() => readFlag(NEWS_KEYS.folded, false));
  const [seen, setSeen] = useState(() => readString(NEWS_KEYS.seen, ""));
  const latest = useRef(0);

  useEffect(() => {
    const fetch = ++latest.current;
    const current = () => fetch === latest.current;
    api.newsList(lang).then(
      (answer) => {
        if (!current()) return;
        const list = answerItems(answer);
        // An answer without a list of items counts as a failed fetch: the
        // cached list and its storage stay as they were.
        if (list === null) {
          setOffline(true);
          return;
        }
        setItems(list);
        setOffline(false);
        writeJson(NEWS_KEYS.items, list);
      },
      () => {
        if (current()) setOffline(true);
      },
    );
    return () => {
      // An answer for a panel that has gone, or for an older language, is dropped.
      if (current()) latest.current += 1;
    };
  }, [api, lang]);

  const newest = newestMoment(items);
  useEffect(() => {
    if (folded || newest === "" || newest === seen) return;
    setSeen(newest);
    writeText(NEWS_KEYS.seen, newest);
  }, [folded, newest, seen]);

  const fold = (on: boolean) => {
    setFolded(on);
    writeFlag(NEWS_KEYS.folded, on);
  };

  if (folded) {
    return (
      <aside className="news folded">
        <button
          className="ghost icon news-toggle"
          title={translate("Show the news")}
          onClick={() => fold(false)}
        >
          <NewspaperIcon />
          {hasNewNews(newest, seen) && <span className="news-dot" />}
        </button>
      </aside>
    );
  }

  return (
    <aside className="news">
      <div className="news-head">
        <div>
          <h2>{translate("News")}</h2>
          <p className="news-from">{translate("From the Orvane team")}</p>
        </div>
        <button
          className="ghost icon news-toggle"
          title={translate("Hide the news")}
          onClick={() => fold(true)}
        >
          <svg viewBox="0 0 16 16" width="16" height="16" aria-hidden="true">
            <path d="M10 3 5 8l5 5" fill="none" stroke="currentColor" strokeWidth="1.6" />
          </svg>
        </button>
      </div>
      <div className="news-list">
        <NewsList
          items={items}
          offline={offline}
          onLink={(url) => api.openLink(url).catch(() => undefined)}
        />
        {offline && items !== null && items.length > 0 && (
          <p className="news-offline">{translate("Offline: the news Studio saved last time.")}</p>
        )}
      </div>
    </aside>
  );
}

function NewsList({
  items,
  offline,
  onLink,
}: {
  items: unknown[] | null;
  offline: boolean;
  onLink: (url: string) => void;
}) {
  if (items === null && !offline)
    return (
      <div className="news-waiting" aria-busy="true">
        {[0, 1, 2].map((i) => (
          <div key={i} className="news-card placeholder" />
        ))}
      </div>
    );
  if (items === null)
    return (
      <p className="news-empty">{translate("The news shows up here when Studio is online.")}</p>
    );
  if (items.length === 0)
    return (
      <p className="news-empty">
        {translate("Nothing new right now. New blocks, tutorials and releases show up here.")}
      </p>
    );
  return (
    <>
      {items.map((item, index) => {
        const card = newsCard(item, index);
        return <Card key={card.key} card={card} lead={index === 0} onLink={onLink} />;
      })}
    </>
  );
}

function Card({
  card,
  lead,
  onLink,
}: {
  card: NewsCard;
  lead: boolean;
  onLink: (url: string) => void;
}) {
  const [pictureFailed, setPictureFailed] = useState(false);
  const picture = card.image !== null && !pictureFailed;
  const classes = ["news-card", lead ? "lead" : "", lead && card.image === null ? "bar" : ""];
  const time = newsTime(card.publishedAt);
  return (
    <article className={classes.filter(Boolean).join(" ")}>
      {picture && (
        <img
          className="news-picture"
          src={card.image ?? ""}
          alt=""
          loading="lazy"
          draggable={false}
          onError={() => setPictureFailed(true)}
        />
      )}
      <div className="news-text">
        {time !== "" && <span className="news-time">{time}</span>}
        <h3 className="news-title">{card.title}</h3>
        {card.body !== null && <p className="news-body">{card.body}</p>}
        {card.url !== null && (
          <button className="link read-more" onClick={() => onLink(card.url ?? "")}>
            {translate("Read more")}
          </button>
        )}
      </div>
    </article>
  );
}

function NewspaperIcon() {
  return (
    <svg
      viewBox="0 0 24 24"
      width="20"
      height="20"
      fill="none"
      stroke="currentColor"
      strokeWidth="1.7"
      aria-hidden="true"
    >
      <path d="M4 5h13v14H6a2 2 0 0 1-2-2z" />
      <path d="M17 9h3v8a2 2 0 0 1-2 2h-1" />
      <path d="M7 9h7M7 12h7M7 15h4" />
    </svg>
  );
}
